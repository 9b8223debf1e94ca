// aws: the service and operation must be a read operation of the aws CLI
// installed here (aws_model.cpp, generated from its service models), every
// option one the operation or the CLI itself knows, matched exactly. The
// CLI expands any unique prefix of its own options, so a prefix of a refused
// one is refused whatever its length.
#include <algorithm>
#include <map>
#include <set>

#include "core/unicode_text.h"
#include "policy/programs/common.h"
#include "policy/programs/generated/aws_model.h"
#include "policy/programs/s3_copy.h"
#include "policy/programs/secret_fields.h"

namespace dozurazi::policy {
namespace {

struct AwsOption {
  std::string_view name;
  bool boolean = false;
};
using AwsOptions = std::vector<AwsOption>;

// The CLI's own options ("aws help").
const AwsOptions kGlobals = {
    {"debug", true},
    {"endpoint-url", false},
    {"no-verify-ssl", true},
    {"no-paginate", true},
    {"output", false},
    {"query", false},
    {"profile", false},
    {"region", false},
    {"version", true},
    {"color", false},
    {"no-sign-request", true},
    {"ca-bundle", false},
    {"cli-read-timeout", false},
    {"cli-connect-timeout", false},
    {"v2-debug", true},
};
const std::initializer_list<std::string_view> kRefusedGlobals = {
    "debug", "endpoint-url", "ca-bundle", "no-verify-ssl", "v2-debug"};

// Only the switches that quieten the copy; the rest write more than one
// plain file (--recursive) or change the object.
const AwsOptions kS3Copy = {{"quiet", true}, {"only-show-errors", true}, {"no-progress", true}};

const AwsOptions kS3List = {{"recursive", true},      {"page-size", false},
                            {"human-readable", true}, {"summarize", true},
                            {"request-payer", false}, {"bucket-name-prefix", false},
                            {"bucket-region", false}};

std::vector<std::string_view> Lines(std::span<const std::string_view> chunks) {
  std::vector<std::string_view> out;
  for (std::string_view text : chunks) {
    for (size_t start = 0; start < text.size();) {
      size_t end = std::min(text.find('\n', start), text.size());
      if (end > start) out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start <= line.size();) {
    size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) out.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

struct Model {
  std::map<std::string, AwsOptions, std::less<>> reads;        // "service op" -> options
  std::map<std::string, std::string, std::less<>> refused;     // "service op" -> why
  std::set<std::string_view, std::less<>> literal_parameters;  // "service.op.param"
};

const Model& ReadModel() {
  static const Model* model = [] {
    auto* m = new Model;
    for (auto line : Lines(aws_model::kReadOperations)) {
      auto f = Fields(line);
      AwsOptions opts;
      for (size_t k = 2; k < f.size(); ++k) {
        bool boolean = f[k].ends_with('!');
        opts.push_back({boolean ? f[k].substr(0, f[k].size() - 1) : f[k], boolean});
      }
      m->reads[std::string(f[0]) + " " + std::string(f[1])] = std::move(opts);
    }
    for (auto line : Lines(aws_model::kRefusedOperations)) {
      auto f = Fields(line);
      m->refused[std::string(f[0]) + " " + std::string(f[1])] = std::string(f[2]);
    }
    for (auto line : Lines(aws_model::kLiteralParameters)) m->literal_parameters.insert(line);
    return m;
  }();
  return *model;
}

const AwsOption* FindOption(const AwsOptions& options, std::string_view name) {
  auto it = std::find_if(options.begin(), options.end(),
                         [&](const AwsOption& o) { return o.name == name; });
  return it == options.end() ? nullptr : &*it;
}

std::string_view OptionName(std::string_view word) {
  return word.substr(2, word.find('=') - 2);
}

Refusal RefusedGlobal() {
  return Blocked(
      "aws options that change the endpoint or certificate checks or print request "
      "details (--endpoint-url, --ca-bundle, --no-verify-ssl, --debug) are not allowed.");
}

// The CLI's first parser sees every word and expands prefixes of its own
// options, so "--e" anywhere is --endpoint-url.
// The value of --query, or of any prefix of it aws would expand (--que),
// wherever it stands, attached with '=' or as the next word.
bool QueriesSecretField(const Words& w) {
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    std::string_view name = t.substr(0, t.find('='));
    if (name.size() < 3 || !std::string_view("--query").starts_with(name)) continue;
    std::string_view value =
        t.find('=') != std::string_view::npos
            ? t.substr(t.find('=') + 1)
            : (i + 1 < w.size() ? std::string_view(w[i + 1].text) : std::string_view());
    if (ProjectsSecretField(value)) return true;
  }
  return false;
}

Refusal AbbreviatedGlobal(const Words& w) {
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (!t.starts_with("--") || t.size() < 3) continue;
    std::string_view name = OptionName(t);
    const AwsOption* exact = FindOption(kGlobals, name);
    if (exact != nullptr && !In(kRefusedGlobals, name)) continue;
    if (std::any_of(kRefusedGlobals.begin(), kRefusedGlobals.end(),
                    [&](std::string_view r) { return r.starts_with(name); })) {
      return RefusedGlobal();
    }
  }
  return std::nullopt;
}

bool LoadsFileOrUrl(std::string_view value) {
  std::string lower = core::ToLowerASCII(value);
  return lower.starts_with("file://") || lower.starts_with("fileb://") ||
         lower.starts_with("http://") || lower.starts_with("https://");
}

struct Reading {
  std::string service, operation;
  std::vector<size_t> operands;  // words after the operation that are no option or value
};

// Reads options against the operation's table and the CLI's: a value option
// takes the following words up to the next option (lists take several).
Refusal ReadOptions(const Words& w, const AwsOptions* op_options, Reading& r) {
  const Model& model = ReadModel();
  const AwsOption* taking = nullptr;
  std::string taking_name;
  size_t positional = 0;
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (t.size() > 1 && t[0] == '-' &&
        !(taking != nullptr && t.find_first_not_of("-0123456789.") == std::string_view::npos)) {
      if (!t.starts_with("--")) {
        return Blocked("the option '" + std::string(t) + "' is not allowed for aws.");
      }
      std::string_view name = OptionName(t);
      const AwsOption* o = FindOption(kGlobals, name);
      if (o == nullptr && op_options != nullptr) o = FindOption(*op_options, name);
      if (o == nullptr) {
        return RefusedOption("aws", r.service + " " + r.operation,
                             "the option '--" + std::string(name) + "' is not allowed");
      }
      if (In(kRefusedGlobals, name)) return RefusedGlobal();
      taking = o->boolean ? nullptr : o;
      taking_name = std::string(name);
      if (t.find('=') != std::string_view::npos) {
        if (!o->boolean && LoadsFileOrUrl(t.substr(t.find('=') + 1)) &&
            !model.literal_parameters.contains(r.service + "." + r.operation + "." + taking_name)) {
          return Blocked(
              "aws parameter values that load a local file or a URL (file://, fileb://, "
              "http://, https://) are not allowed.");
        }
        taking = nullptr;
      }
      continue;
    }
    if (taking != nullptr) {
      if (LoadsFileOrUrl(t) &&
          !model.literal_parameters.contains(r.service + "." + r.operation + "." + taking_name)) {
        return Blocked(
            "aws parameter values that load a local file or a URL (file://, fileb://, http://, "
            "https://) are not allowed.");
      }
      if (FindOption(kGlobals, taking_name) != nullptr) taking = nullptr;  // globals take one
      continue;
    }
    ++positional;
    if (positional == 1) {
      r.service = std::string(t);
    } else if (positional == 2) {
      r.operation = std::string(t);
    } else {
      r.operands.push_back(i);
    }
  }
  return std::nullopt;
}

Refusal Configure(const Words& w, const Reading& r) {
  if (r.operation == "list" && r.operands.empty()) return std::nullopt;
  if (r.operation == "get" && r.operands.size() == 1) {
    std::string key = core::ToLowerASCII(w[r.operands.front()].text);
    if (key.find("secret") != std::string::npos || key.find("token") != std::string::npos ||
        key.find("password") != std::string::npos || key.find("credential") != std::string::npos) {
      return Blocked(
          "'aws configure get' of secret keys, session tokens or credentials is not allowed.");
    }
    return std::nullopt;
  }
  return Blocked("'aws configure' may only list settings or get one that is not secret.");
}

Refusal OperationRefusal(const std::string& service, const std::string& op,
                         const std::string& why) {
  std::string name = "'aws " + service + " " + op + "'";
  if (why == "file" || why == "stream") {
    return Blocked(name + " writes a local file and is not allowed.");
  }
  if (why == "credential" || why == "secret") {
    return Blocked(name + " returns credentials, tokens or secrets and is not allowed.");
  }
  if (why == "presigned") {
    return Blocked(name +
                   " returns a presigned URL, which grants access by itself, and is not "
                   "allowed.");
  }
  if (why == "act") return Blocked(name + " sends something and is not allowed.");
  if (why == "suspect") {
    return Blocked(name +
                   " is documented as minting a credential, decrypting or creating "
                   "something although its name reads, and is not allowed.");
  }
  return Blocked(name +
                 " creates or changes something although its name reads, and is not allowed.");
}

}  // namespace

Refusal Aws(const Words& w) {
  if (auto r = AbbreviatedGlobal(w)) return r;
  if (QueriesSecretField(w)) return SecretFieldRefusal("aws");
  // The first pass finds the service and operation with the CLI's options only.
  Reading path;
  if (auto r = ReadOptions(w, nullptr, path); r && path.operation.empty()) return r;
  const std::string& service = path.service;
  const std::string& op = path.operation;
  const Model& model = ReadModel();
  Reading reading{service, op, {}};
  if (service == "s3" && (op == "ls" || op == "cp")) {
    if (op == "ls") {
      if (auto r = ReadOptions(w, &kS3List, reading)) return r;
      return std::nullopt;
    }
    if (ReadOptions(w, &kS3Copy, reading) || reading.operands.size() != 2) {
      return S3CopyRefusal();
    }
    return S3CopyDestinationRefusal(w[reading.operands[0]].text, w[reading.operands[1]].text);
  }
  if (service == "configure") {
    if (auto r = ReadOptions(w, nullptr, reading)) return r;
    return Configure(w, reading);
  }
  std::string key = service + " " + op;
  if (auto it = model.refused.find(key); it != model.refused.end()) {
    return OperationRefusal(service, op, it->second);
  }
  auto it = model.reads.find(key);
  if (it == model.reads.end()) {
    return Blocked(
        "only aws operations that describe, list, get, search, filter or look up (such as "
        "'aws ec2 describe-instances'), "
        "'aws s3 ls' and copying one S3 object are allowed.");
  }
  if (auto r = ReadOptions(w, &it->second, reading)) return r;
  if (!reading.operands.empty()) {
    return Blocked("'aws " + key + "' takes no operand '" + w[reading.operands.front()].text +
                   "'.");
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
