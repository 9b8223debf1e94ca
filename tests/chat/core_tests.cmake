# chat core tests
