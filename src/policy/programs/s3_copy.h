#pragma once

#include <string_view>

#include "policy/programs/common.h"

namespace dozurazi::policy {

// The refusal for an 'aws s3 cp' that is not one object to standard output.
Refusal S3CopyRefusal();

// 'aws s3 cp s3://B/K DEST' may only write the object to standard output:
// DEST is "-". A file or folder destination is refused with a text that
// says so: whatever name it writes, some tool (a build file, a compose
// override, a task runner's or a version manager's settings, a shell's
// start-up file) may read or run it by itself, and no list of such names
// is complete.
Refusal S3CopyDestinationRefusal(std::string_view source, std::string_view destination);

}  // namespace dozurazi::policy
