# chat view tests
