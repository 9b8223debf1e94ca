#pragma once

// Where a request may go before anything is sent: an endpoint must name a
// host, and the API token travels over plain http only to this machine.

#include <string_view>

#include "core/error.h"

namespace dozurazi::client {

// 127.0.0.0/8, ::1 (also as an IPv4-mapped address) and "localhost", in any
// letter case; an IPv6 address may keep its URL brackets.
bool IsLoopbackHost(std::string_view host);

// Checks the request URL built on `endpoint`; messages name the endpoint.
// Fails with "invalid endpoint ..." for a URL without a host, and with an
// https-is-required error for a token-carrying request over http to any
// other host. Other schemes are left to the transfer, which refuses them.
core::Status CheckEndpoint(std::string_view endpoint, std::string_view request_url,
                           bool sends_token);

}  // namespace dozurazi::client
