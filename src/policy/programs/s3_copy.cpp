#include "policy/programs/s3_copy.h"

#include <string>

namespace dozurazi::policy {

Refusal S3CopyRefusal() {
  return Blocked("'aws s3 cp' may only copy one S3 object to standard output (-).");
}

Refusal S3CopyDestinationRefusal(std::string_view source, std::string_view destination) {
  if (!source.starts_with("s3://")) return S3CopyRefusal();
  std::string_view key = source.substr(5);
  size_t slash = key.find('/');
  // A bucket or a prefix is a folder: copying it needs --recursive and a
  // folder to write.
  if (slash == std::string_view::npos || key.ends_with('/')) return S3CopyRefusal();
  if (destination == "-") return std::nullopt;
  return Blocked("'aws s3 cp' may not write '" + std::string(destination) +
                 "': it may only copy to standard output, as in 'aws s3 cp " + std::string(source) +
                 " -'.");
}

}  // namespace dozurazi::policy
