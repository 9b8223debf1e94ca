#pragma once

// The troubleshooting lines of `--debug`: for every request its method, URL,
// final status and time, and the proxy and certificates it went through.
// Never a header or a body: the token travels in a header.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "client/http_transfer.h"
#include "core/environment.h"
#include "core/error.h"

namespace dozurazi::client {

// Where the lines go for the rest of the run; nullptr (the default) stops them.
void SetDebugTrace(std::FILE* sink);
bool DebugTraceOn();

// "proxy: ...; CA: ..." for a request to `url` with these options, read from
// the environment as the transport reads it. A proxy's user and password are
// never shown.
std::string DescribeTransport(std::string_view url, const TransportOptions& options,
                              const core::EnvMap& env);

// "GET https://host/path -> 200 in 85 ms (proxy: ...)" or, with no answer,
// "... -> failed after 85 ms: <error> (...)". Control characters become '?'.
std::string DescribeExchange(std::string_view method, std::string_view url,
                             const core::Result<long>& status, std::chrono::milliseconds elapsed,
                             std::string_view transport);

// Writes "debug: <line>" to the sink, when there is one.
void DebugTrace(std::string_view line);

}  // namespace dozurazi::client
