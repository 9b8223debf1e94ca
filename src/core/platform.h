#pragma once

namespace dozurazi::core {

// The build target in the naming scheme the service and users know:
// "linux", "darwin" or "windows"; "amd64" or "arm64".
const char* TargetOS();
const char* TargetArch();

}  // namespace dozurazi::core
