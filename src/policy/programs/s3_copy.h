#pragma once

#include <string_view>

#include "policy/programs/common.h"

namespace dozurazi::policy {

// The refusal for an 'aws s3 cp' that is not one object to one new file.
Refusal S3CopyRefusal();

// 'aws s3 cp s3://B/K DEST' may only write standard output ("-") or one new
// plain file in the working folder: DEST is "." (the file is K's last
// element) or a plain name; that file must not exist yet (checked now), must
// not start with a dot and must not be one that other tools act on by
// themselves (Makefile, package.json, *.tf, ...).
Refusal S3CopyDestinationRefusal(std::string_view source, std::string_view destination);

}  // namespace dozurazi::policy
