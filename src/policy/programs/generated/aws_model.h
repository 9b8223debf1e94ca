#pragma once

#include <span>
#include <string_view>

// The aws operations the policy knows, read from the service models of the
// aws CLI installed here by tools/aws-model/generate.py (aws_model.cpp is its
// output).
namespace dozurazi::policy::aws_model {

extern const std::string_view kBotocoreVersion;

// Each table is a few chunks of whole lines (one literal would be longer than
// compilers promise to take).

// One line per read operation: "service operation option option! ..."; a
// trailing '!' marks a boolean option.
extern const std::span<const std::string_view> kReadOperations;

// One line per refused read-named operation: "service operation why", why
// being file, stream, secret, presigned, act, credential, state, suspect or
// custom (the generated file's header says what each means).
extern const std::span<const std::string_view> kRefusedOperations;

// "service.operation.parameter" lines: parameters whose file:// and http(s)://
// values the CLI passes on as text instead of loading them.
extern const std::span<const std::string_view> kLiteralParameters;

}  // namespace dozurazi::policy::aws_model
