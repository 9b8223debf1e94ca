#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// Refuses a command when a word names a credential store, whatever the
// program: a file inside ~/.aws, ~/.ssh, ~/.kube, ~/.docker, ~/.config/gcloud,
// ~/.gnupg and the like, ~/.netrc, ~/.git-credentials, this program's own
// ~/.config/dozurazi/credentials.json, the files that KUBECONFIG,
// AWS_SHARED_CREDENTIALS_FILE, GOOGLE_APPLICATION_CREDENTIALS and friends
// name, and /etc/shadow. The stores are recognised in any home folder, through
// symbolic links and `..`. A store's folder itself may be listed (`ls ~/.kube`),
// but a read of a whole folder (grep -r, git diff --no-index, kubectl -f) of a folder
// that holds a store, or lies above one, is refused too. On Windows the home
// is %USERPROFILE%, the stores include those kept in %APPDATA% (gcloud, gh,
// helm, DPAPI keys and credentials), and paths compare as Windows names them:
// without case, trailing dots and spaces, or 8.3 short names
// (path_flavor_windows.cpp has the list).
std::optional<std::string> SecretPathRefusal(const std::vector<std::string>& words,
                                             std::string_view home);

}  // namespace dozurazi::policy
