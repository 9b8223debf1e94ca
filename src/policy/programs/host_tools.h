#pragma once

#include "policy/programs/common.h"

// The read programs of a host: journal and units, sockets and addresses,
// names, block devices and files, certificates, containers; each with an
// exact option table and none of the forms that change anything, follow or
// never end.
namespace dozurazi::policy {

Refusal Journalctl(const Words& w);
Refusal Systemctl(const Words& w);
Refusal Ss(const Words& w);
Refusal Netstat(const Words& w);
Refusal Ip(const Words& w);
Refusal Dig(const Words& w);
Refusal Nslookup(const Words& w);
Refusal Host(const Words& w);
Refusal Lsblk(const Words& w);
Refusal Stat(const Words& w);
Refusal Getent(const Words& w);
Refusal Openssl(const Words& w);
Refusal Docker(const Words& w);
Refusal Crictl(const Words& w);

// jq, and yq (the same filters over YAML).
Refusal Jq(const Words& w);
Refusal Yq(const Words& w);

}  // namespace dozurazi::policy
