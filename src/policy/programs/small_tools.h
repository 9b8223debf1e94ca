#pragma once

#include "policy/programs/common.h"

// The rules of the small file and system tools: the forms that only read and
// end on their own.
namespace dozurazi::policy {

Refusal Tail(const Words& w);
Refusal Less(const Words& w);
Refusal More(const Words& w);
Refusal Sed(const Words& w);
Refusal Awk(const Words& w);
Refusal FindFiles(const Words& w);
Refusal Hostname(const Words& w);
Refusal Date(const Words& w);
Refusal Env(const Words& w);
Refusal Xargs(const Words& w);
Refusal Sort(const Words& w);
Refusal Uniq(const Words& w);
Refusal Grep(const Words& w);
Refusal Tee(const Words& w);
Refusal Ps(const Words& w);
Refusal Top(const Words& w);
Refusal Free(const Words& w);
Refusal Du(const Words& w);
Refusal Wc(const Words& w);

}  // namespace dozurazi::policy
