#pragma once

#include <cstddef>
#include <string_view>

namespace dozurazi::executor {

// The secret that begins at `pos` in `text`, judged by its shape alone. `pos` starts a word (the
// caller checks the character before). The shapes:
// - the well-known prefixes of the tokens of code hosts, chat, cloud and
//   package services ("ghp_", "glpat-", "xoxb-", "AIza", "sk_live_", ...),
//   followed by as many token characters as the service writes;
// - JWTs ("eyJ" header, payload and signature);
// - age secret keys ("AGE-SECRET-KEY-1...");
// - AWS session tokens (their fixed base64 opening);
// - base64 of a PEM private key ("LS0tLS1CRUdJTi..." whose header says
//   PRIVATE KEY), and a private key's own base64 body without its PEM
//   lines (DER that opens with a key's version number, or an OpenSSH key):
//   both with the lines that continue them, as base64 is usually wrapped.
// - webhook URLs whose path is their secret ("hooks.slack.com/services/"):
//   the host stays, the path goes.
struct ShapeMatch {
  size_t start = 0, end = 0;  // the secret's bytes; end 0 when there is none
};
ShapeMatch TokenShapeAt(std::string_view text, size_t pos);

// Whether the decoded start of a base64 run (`prefix`, a few dozen
// characters) is a private key: a PEM header naming one, a DER structure
// opening with a version number, or an OpenSSH key.
bool IsBase64PrivateKey(std::string_view prefix);

// From `end`, just past a base64 run whose first line held `line_length`
// characters, the end of the lines that continue it (line feeds, CRLF or
// JSON's "\n" between them); `end` when none does.
size_t Base64BlockEnd(std::string_view text, size_t end, size_t line_length);

}  // namespace dozurazi::executor
