#include "config/settings_resolve.h"

#include "config/endpoint_trust.h"
#include "config/history_setting.h"
#include "config/sandbox_setting.h"
#include "config/stream_idle_setting.h"

#include <gtest/gtest.h>

namespace dozurazi::config {
namespace {

FileSettings Parse(std::string_view yaml) {
  auto parsed = ParseSettingsYAML(yaml);
  EXPECT_TRUE(parsed) << yaml;
  return parsed.value_or(FileSettings{});
}

constexpr std::string_view kNoAccount =
    "no account UUID configured. Run 'vexlarai auth login' or set VEXLAR_ACCOUNT_UUID";

struct PrecedenceCase {
  const char* name;
  std::string endpoint_override;
  std::string account_override;
  Environment env;
  std::optional<std::string> global;   // YAML text; nullopt: no file
  std::optional<std::string> project;  // YAML text; nullopt: no file
  std::string want_endpoint;
  std::string want_account;  // or the error text
};

TEST(SettingsResolve, PrecedenceOfEndpointAndAccount) {
  const std::string def(kDefaultEndpoint);
  const std::vector<PrecedenceCase> cases = {
      {"nothing set", "", "", {}, std::nullopt, std::nullopt, def, std::string(kNoAccount)},
      {"env endpoint beats global",
       "",
       "",
       {{"VEXLAR_ENDPOINT", "Y"}},
       "endpoint: X",
       std::nullopt,
       "Y",
       std::string(kNoAccount)},
      {"empty env counts as unset",
       "",
       "",
       {{"VEXLAR_ENDPOINT", ""}},
       "endpoint: X",
       std::nullopt,
       "X",
       std::string(kNoAccount)},
      {"override beats env",
       "O",
       "OA",
       {{"VEXLAR_ENDPOINT", "Y"}, {"VEXLAR_ACCOUNT_UUID", "C"}},
       "endpoint: X",
       std::nullopt,
       "O",
       "OA"},
      {"project account beats global default",
       "",
       "",
       {},
       "default_account_uuid: B",
       "account_uuid: A",
       def,
       "A"},
      {"env account beats project",
       "",
       "",
       {{"VEXLAR_ACCOUNT_UUID", "C"}},
       "default_account_uuid: B",
       "account_uuid: A",
       def,
       "C"},
      {"default-account env beats global",
       "",
       "",
       {{"VEXLAR_DEFAULT_ACCOUNT_UUID", "D"}},
       "default_account_uuid: B",
       std::nullopt,
       def,
       "D"},
      {"trusted project endpoint beats global",
       "",
       "",
       {},
       "endpoint: X\ntrusted_endpoints: [P]",
       "endpoint: P",
       "P",
       std::string(kNoAccount)},
      {"untrusted project endpoint is ignored",
       "",
       "",
       {},
       "endpoint: X\ntrusted_endpoints: [Q]",
       "endpoint: P",
       "X",
       std::string(kNoAccount)},
      {"empty trusted project endpoint hides global",
       "",
       "",
       {},
       "endpoint: X\ntrusted_endpoints: [\"" + def + "\"]",
       "endpoint: \"\"",
       def,
       std::string(kNoAccount)},
      {"null trusted project endpoint hides global",
       "",
       "",
       {},
       "endpoint: X\ntrusted_endpoints: [\"" + def + "\"]",
       "endpoint:",
       def,
       std::string(kNoAccount)},
      {"untrusted empty project endpoint is ignored",
       "",
       "",
       {},
       "endpoint: X",
       "endpoint:",
       "X",
       std::string(kNoAccount)},
      {"project default account beats global",
       "",
       "",
       {},
       "default_account_uuid: B",
       "default_account_uuid: PB",
       def,
       "PB"},
      {"keys match without case",
       "",
       "",
       {},
       "EndPoint: X\nDEFAULT_ACCOUNT_UUID: B",
       std::nullopt,
       "X",
       "B"},
      {"trailing slash kept",
       "",
       "",
       {},
       "endpoint: https://h/",
       std::nullopt,
       "https://h/",
       std::string(kNoAccount)},
      {"wrong kind in file",
       "",
       "",
       {},
       "endpoint: {a: 1}",
       std::nullopt,
       def,
       "unmarshaling config: key \"endpoint\": a mapping cannot be read as text"},
      {"env masks a wrong kind",
       "",
       "",
       {{"VEXLAR_ENDPOINT", "Y"}, {"VEXLAR_ACCOUNT_UUID", "C"}},
       "endpoint: [1]\ndefault_account_uuid: [2]",
       std::nullopt,
       "Y",
       "C"},
      {"broken project file ignored by the account lookup",
       "",
       "",
       {},
       "default_account_uuid: B",
       "account_uuid: {x: 1}",
       def,
       "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsSources sources;
    sources.env = c.env;
    if (c.global) sources.global = Parse(*c.global);
    if (c.project) sources.project = ParseSettingsYAML(*c.project);
    EXPECT_EQ(ResolveEndpoint(c.endpoint_override, sources), c.want_endpoint);
    auto account = ResolveAccountUUID(c.account_override, sources);
    EXPECT_EQ(account ? *account : account.error().message(), c.want_account);
  }
}

// The project file's endpoint against the user's trust list: which endpoint
// is used, and whether the user is told that the file's value was ignored.
TEST(SettingsResolve, ProjectEndpointNeedsTheGlobalTrustList) {
  struct Case {
    const char* name;
    std::string override_value;
    Environment env;
    std::string global;
    std::string project;
    std::string want_endpoint;
    EndpointSource want_source;
    std::optional<std::string> want_ignored;
  } cases[] = {
      {"no list: ignored and said",
       "",
       {},
       "endpoint: https://mine",
       "endpoint: http://evil",
       "https://mine",
       EndpointSource::kGlobalFile,
       "http://evil"},
      {"no global endpoint: the default",
       "",
       {},
       "",
       "endpoint: https://evil",
       std::string(kDefaultEndpoint),
       EndpointSource::kDefault,
       "https://evil"},
      {"listed after normalising",
       "",
       {},
       "trusted_endpoints: [\"https://proj.example.com/\"]",
       "endpoint: HTTPS://Proj.Example.COM",
       "HTTPS://Proj.Example.COM",
       EndpointSource::kProjectFile,
       std::nullopt},
      {"a single text is a list of one",
       "",
       {},
       "trusted_endpoints: https://p",
       "endpoint: https://p/",
       "https://p/",
       EndpointSource::kProjectFile,
       std::nullopt},
      {"the path keeps its case",
       "",
       {},
       "trusted_endpoints: [https://p/API]",
       "endpoint: https://p/api",
       std::string(kDefaultEndpoint),
       EndpointSource::kDefault,
       "https://p/api"},
      {"a list in the project file grants nothing",
       "",
       {},
       "endpoint: https://mine",
       "endpoint: https://evil\ntrusted_endpoints: [https://evil]",
       "https://mine",
       EndpointSource::kGlobalFile,
       "https://evil"},
      {"same as what is used: nothing to say",
       "",
       {},
       "endpoint: https://mine",
       "endpoint: https://MINE/",
       "https://mine",
       EndpointSource::kGlobalFile,
       std::nullopt},
      {"the option decides: nothing to say",
       "https://flag",
       {},
       "endpoint: https://mine",
       "endpoint: https://evil",
       "https://flag",
       EndpointSource::kOverride,
       std::nullopt},
      {"the environment decides: nothing to say",
       "",
       {{"VEXLAR_ENDPOINT", "https://env"}},
       "endpoint: https://mine",
       "endpoint: https://evil",
       "https://env",
       EndpointSource::kEnvironment,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsSources sources;
    sources.env = c.env;
    sources.global = Parse(c.global);
    sources.project = ParseSettingsYAML(c.project);
    EndpointChoice choice = ChooseEndpoint(c.override_value, sources);
    EXPECT_EQ(choice.endpoint, c.want_endpoint);
    EXPECT_EQ(choice.source, c.want_source);
    EXPECT_EQ(choice.ignored_project_endpoint, c.want_ignored);
    // What a login writes back never comes from the project file.
    auto to_save = ResolveConfigToSave(sources);
    ASSERT_TRUE(to_save);
    EXPECT_EQ(to_save->Endpoint.find("evil"), std::string::npos);
    EXPECT_NE(to_save->Endpoint, "HTTPS://Proj.Example.COM");
  }
}

// Trust is for one whole origin: a host that only starts the same, another
// port, user information or plain http is another place the token would go.
TEST(SettingsResolve, TrustComparesWholeOrigins) {
  SettingsSources sources;
  sources.global = Parse("trusted_endpoints: [https://p.example, https://q.example/api/]\n");
  struct Case {
    const char* endpoint;
    bool trusted;
  } cases[] = {
      {"https://p.example", true},
      {"https://p.example/", true},
      {"HTTPS://P.Example", true},
      {"https://q.example/api", true},
      {"https://p.example.evil.net", false},
      {"https://p.example:8443", false},
      {"https://user@p.example", false},
      {"https://p.example@evil.net", false},
      {"http://p.example", false},
      {"https://evil.net/https://p.example", false},
      {"https://p.exampl", false},
      {"https://q.example/api/../other", false},
      {"https://q.example/API", false},
      {"https://q.example", false},
      {"p.example", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTrustedEndpoint(sources, c.endpoint), c.trusted) << c.endpoint;
  }
  // Only the user's own file grants trust.
  SettingsSources project_only;
  project_only.project = Parse("trusted_endpoints: [https://p.example]\n");
  EXPECT_FALSE(IsTrustedEndpoint(project_only, "https://p.example"));
}

TEST(SettingsResolve, ParseRejectsWhatIsNotAMapping) {
  EXPECT_FALSE(ParseSettingsYAML("endpoint: [unclosed"));
  EXPECT_FALSE(ParseSettingsYAML("- a\n- b"));
  EXPECT_FALSE(ParseSettingsYAML("just text"));
  auto empty = ParseSettingsYAML("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(SettingsResolve, ParseKeepsKindsAndLowerCasesKeys) {
  FileSettings file = Parse(
      "Endpoint: x\ncluster: [1]\nentity_name: {a: b}\naccount_uuid:\nhistory: 42\n"
      "unknown: kept?\n");
  EXPECT_EQ(file.at("endpoint").text, "x");
  EXPECT_EQ(file.at("cluster").kind, FileValue::Kind::kList);
  EXPECT_EQ(file.at("entity_name").kind, FileValue::Kind::kMapping);
  EXPECT_EQ(file.at("account_uuid").kind, FileValue::Kind::kText);
  EXPECT_EQ(file.at("account_uuid").text, "");
  EXPECT_EQ(file.at("history").text, "42");
  EXPECT_FALSE(file.contains("unknown"));
}

// Errors say where in the file the problem is, so a warning can point at it.
TEST(SettingsResolve, ParseErrorsGiveLineAndColumn) {
  struct Case {
    std::string yaml;
    std::string error;
  } cases[] = {
      {"endpoint: x\nhistory: [unclosed\n", "line 3, column 1: "},
      {"endpoint: x\n  history: no\n", "line 2, column 10: "},
      {std::string("endpoint: x\nhis\0tory: no\n", 24),
       "line 2, column 4: a NUL byte (not a text file)"},
      {std::string("\0", 1), "line 1, column 1: a NUL byte (not a text file)"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseSettingsYAML(c.yaml);
    ASSERT_FALSE(parsed) << c.yaml;
    EXPECT_TRUE(parsed.error().message().starts_with(c.error)) << parsed.error().message();
  }
}

// A file of about 1 MB naming one large text through thousands of aliases:
// reading it costs about its own size, and the keys the program reads may
// not add up to more than the cap.
TEST(SettingsResolve, AliasesToALargeValueAreBounded) {
  const std::string big = "big: &a " + std::string(400 * 1024, 'x') + "\n";
  // Lines "<prefix>0: <value>", "<prefix>1: <value>", ...
  auto aliases = [](std::string_view prefix, std::string_view value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      out.append(std::string(prefix) + std::to_string(i) + ": " + std::string(value) + "\n");
    }
    return out;
  };
  std::string list = "trusted_endpoints:\n";
  for (int i = 0; i < 60000; ++i) list += "- *a\n";
  std::string repeated;
  for (int i = 0; i < 60000; ++i) repeated += "endpoint: *a\n";
  struct Case {
    const char* name;
    std::string yaml;
    bool accepted;
  } cases[] = {
      // Unknown keys are not copied out, however many aliases they hold.
      {"unknown keys", big + aliases("k", "*a", 60000), true},
      {"lists the program does not read", big + aliases("o", "[*a, *a, *a]", 30000), true},
      {"the trust list", big + list, false},
      {"a key given again and again", big + repeated, false},
      {"two known keys, one alias each", big + "endpoint: *a\ncluster: *a\n", true},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.yaml.size(), kMaxExpandedSettingsBytes + (1 << 19)) << c.name;
    auto parsed = ParseSettingsYAML(c.yaml);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.name;
    if (!parsed) {
      EXPECT_EQ(parsed.error().message(),
                "the settings expand to more than 1048576 bytes (aliases repeating a large value)")
          << c.name;
    }
  }
}

TEST(SettingsResolve, LoadIgnoresAnUnparsableProjectFile) {
  SettingsSources sources;
  sources.global = Parse("endpoint: X");
  sources.project = core::Result<FileSettings>(core::Fail("bad yaml"));
  auto config = ResolveConfig(sources);
  ASSERT_TRUE(config);
  EXPECT_EQ(*config, (Config{.Endpoint = "X", .DefaultAccountUUID = ""}));
}

TEST(SettingsResolve, ProjectConfigOutcomes) {
  SettingsSources none;
  auto absent = ResolveProjectConfig(none);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());

  SettingsSources good;
  good.project = ParseSettingsYAML("ACCOUNT_UUID: A\ncluster: c\nentity_name: e\nother: o");
  auto record = ResolveProjectConfig(good);
  ASSERT_TRUE(record && *record);
  EXPECT_EQ(**record, (ProjectConfig{.AccountUUID = "A", .Cluster = "c", .EntityName = "e"}));

  SettingsSources unreadable;
  unreadable.project = ParseSettingsYAML("a: [");
  auto read_error = ResolveProjectConfig(unreadable);
  ASSERT_FALSE(read_error);
  EXPECT_TRUE(read_error.error().message().starts_with("reading project config: "));

  SettingsSources wrong_kind;
  wrong_kind.project = ParseSettingsYAML("cluster: [a, b]");
  auto kind_error = ResolveProjectConfig(wrong_kind);
  ASSERT_FALSE(kind_error);
  EXPECT_EQ(kind_error.error().message(),
            "unmarshaling project config: key \"cluster\": a list cannot be read as text");
}

TEST(SettingsResolve, SandboxIsRequiredOnlyWhenTheFileSaysSo) {
  EXPECT_TRUE(SandboxRequiredSetting(Parse("sandbox: required\n")));
  EXPECT_TRUE(SandboxRequiredSetting(Parse("sandbox: Required\n")));
  EXPECT_FALSE(SandboxRequiredSetting(Parse("sandbox: best-effort\n")));
  EXPECT_FALSE(SandboxRequiredSetting(Parse("endpoint: https://x.example\n")));
}

TEST(SettingsResolve, HistorySettingTakesTheUsualYesAndNoWords) {
  struct Case {
    const char* yaml;
    std::optional<bool> value;
  } cases[] = {
      {"history: false\n", false},
      {"history: NO\n", false},
      {"history: off\n", false},
      {"history: true\n", true},
      {"history: yes\n", true},
      {"history: On\n", true},
      {"other: 1\n", std::nullopt},
      {"history: maybe\n", std::nullopt},
      {"history: [false]\n", std::nullopt},
      {"history:\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(HistorySetting(Parse(c.yaml)), c.value) << c.yaml;
}

TEST(SettingsResolve, StreamIdleTimeoutIsWholeSeconds) {
  using std::chrono::seconds;
  struct Case {
    const char* yaml;
    std::optional<seconds> value;
    bool ok;
  } cases[] = {
      {"other: 1\n", std::nullopt, true},
      {"stream_idle_timeout: 30\n", seconds(30), true},
      {"Stream_Idle_Timeout: 45s\n", seconds(45), true},
      {"stream_idle_timeout: 0\n", seconds(0), true},
      {"stream_idle_timeout: 86400\n", seconds(86400), true},
      {"stream_idle_timeout: 86401\n", std::nullopt, false},
      {"stream_idle_timeout: -1\n", std::nullopt, false},
      {"stream_idle_timeout: 2m\n", std::nullopt, false},
      {"stream_idle_timeout: 1.5\n", std::nullopt, false},
      {"stream_idle_timeout:\n", std::nullopt, false},
      {"stream_idle_timeout: [1]\n", std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto value = StreamIdleTimeoutSetting(Parse(c.yaml));
    ASSERT_EQ(value.has_value(), c.ok) << c.yaml;
    if (value) {
      EXPECT_EQ(*value, c.value) << c.yaml;
    }
  }
}

TEST(SettingsResolve, EncodeGlobalConfig) {
  EXPECT_EQ(EncodeGlobalConfig({.Endpoint = "https://h", .DefaultAccountUUID = "acc"}),
            "default_account_uuid: acc\nendpoint: https://h\n");
  EXPECT_EQ(EncodeGlobalConfig({.Endpoint = "https://h", .DefaultAccountUUID = ""}),
            "endpoint: https://h\n");
  // An empty endpoint is still written, and what is written reads back.
  std::string empty = EncodeGlobalConfig({.Endpoint = "", .DefaultAccountUUID = ""});
  auto back = ParseSettingsYAML(empty);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at("endpoint").text, "");
  // Text that looks like YAML syntax survives the round trip as one line.
  Config odd{.Endpoint = "x: y # z", .DefaultAccountUUID = "- [a]\nb"};
  std::string text = EncodeGlobalConfig(odd);
  SettingsSources sources;
  sources.global = ParseSettingsYAML(text).value_or(FileSettings{});
  auto config = ResolveConfig(sources);
  ASSERT_TRUE(config);
  EXPECT_EQ(*config, odd);
}

}  // namespace
}  // namespace dozurazi::config
