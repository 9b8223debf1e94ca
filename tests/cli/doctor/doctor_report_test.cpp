#include <gtest/gtest.h>

#include "cli/doctor/doctor_checks.h"
#include "executor/executor.h"

namespace dozurazi::cli {
namespace {

TEST(DoctorReport, CheckLinesPadNamesTo20Columns) {
  EXPECT_EQ(FormatCheckLine({"Token validation", "ok", "Token is valid"}),
            "✓ Token validation:    Token is valid\n");
  EXPECT_EQ(FormatCheckLine({"Tool: git", "warning", "Not found (optional)"}),
            "⚠ Tool: git:           Not found (optional)\n");
  // Longer than the padding: printed whole, one space before the message.
  EXPECT_EQ(FormatCheckLine({"Tool: local_file_read", "ok", "Available"}),
            "✓ Tool: local_file_read: Available\n");
  EXPECT_EQ(FormatCheckLine({"API connectivity", "error", "Cannot reach API: x"}),
            "✗ API connectivity:    Cannot reach API: x\n");
}

TEST(DoctorReport, Verdicts) {
  const checkResult ok{"Version", "ok", "v"};
  const checkResult warning{"Tool: helm", "warning", "Not found (optional)"};
  const checkResult error{"Token validation", "error", "Token invalid: x"};
  EXPECT_TRUE(FormatReport({ok}).ends_with("\n\nAll checks passed!\n"));
  EXPECT_TRUE(
      FormatReport({ok, warning, warning}).ends_with("\n\nAll checks passed with 2 warning(s)\n"));
  EXPECT_TRUE(FormatReport({error, warning, error})
                  .ends_with("\n\nFound 2 error(s) and 1 warning(s)\n\nPlease address the errors "
                             "above to use VEXlar AI CLI.\n"));
  EXPECT_TRUE(FormatReport({ok}).starts_with("Checks:\n-------\n✓ Version:"));
}

}  // namespace
}  // namespace dozurazi::cli
