#include "cli/cmdline/completion.h"

#include <algorithm>
#include <functional>

#include "cli/cmdline/output.h"

namespace dozurazi::cli {
namespace {

// What the scripts know about one command: its path, the words that may
// follow it, and its options.
struct Node {
  std::string path;
  std::vector<const Command*> children;  // sub-commands, sorted by name
  std::vector<Flag> flags;               // local and inherited
};

std::vector<const Command*> SortedChildren(const Command& command) {
  std::vector<const Command*> children;
  for (const auto& child : command.Children()) children.push_back(child.get());
  std::ranges::sort(children, {}, [](const Command* c) { return c->Name(); });
  return children;
}

void Collect(const Command& command, std::vector<Node>& nodes) {
  Node node{command.Path(), SortedChildren(command), command.AllFlags()};
  // `help` completes the command names of the root command.
  if (command.Name() == "help" && command.Parent() != nullptr &&
      command.Parent()->Parent() == nullptr) {
    for (const Command* c : SortedChildren(*command.Parent())) {
      if (c != &command) node.children.push_back(c);
    }
  }
  nodes.push_back(std::move(node));
  for (const Command* child : SortedChildren(command)) Collect(*child, nodes);
}

std::vector<Node> CollectNodes(const Command& root) {
  std::vector<Node> nodes;
  Collect(root, nodes);
  return nodes;
}

// The help text without back-quotes, as help shows it.
std::string PlainHelp(const Flag& flag) {
  std::string help = flag.help;
  std::erase(help, '`');
  return help;
}

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string FishQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// Option spellings of `node` that take a value, as "path --name" cases.
std::vector<std::string> ValueFlagCases(const Node& node) {
  std::vector<std::string> cases;
  for (const Flag& flag : node.flags) {
    if (!flag.TakesValue()) continue;
    cases.push_back("\"" + node.path + " --" + flag.name + "\"");
    if (flag.shorthand != 0) cases.push_back("\"" + node.path + " -" + flag.shorthand + "\"");
  }
  return cases;
}

std::vector<std::string> FlagSpellings(const Node& node) {
  std::vector<std::string> words;
  for (const Flag& flag : node.flags) {
    words.push_back("--" + flag.name);
    if (flag.shorthand != 0) words.push_back(std::string("-") + flag.shorthand);
  }
  return words;
}

// The sh-family helpers shared by bash and zsh: which word selects which
// sub-command, and which options swallow the next word.
std::string ShHelpers(const std::vector<Node>& nodes) {
  std::string out = "__dozurazi_child() {\n  case \"$1 $2\" in\n";
  for (const Node& node : nodes) {
    for (const Command* child : node.children) {
      std::string target = child->Path();
      out += "    \"" + node.path + " " + std::string(child->Name()) + "\") REPLY=\"" + target +
             "\" ;;\n";
    }
  }
  out += "    *) return 1 ;;\n  esac\n}\n\n__dozurazi_takes_value() {\n  case \"$1 $2\" in\n";
  for (const Node& node : nodes) {
    std::vector<std::string> cases = ValueFlagCases(node);
    if (!cases.empty()) out += "    " + Join(cases, "|") + ") return 0 ;;\n";
  }
  out += "  esac\n  return 1\n}\n\n";
  return out;
}

}  // namespace

std::string BashCompletion(const Command& root) {
  std::vector<Node> nodes = CollectNodes(root);
  std::string out = "# bash completion for dozurazi\n\n" + ShHelpers(nodes);
  out += "__dozurazi_words() {\n  case \"$1\" in\n";
  for (const Node& node : nodes) {
    std::vector<std::string> names;
    names.reserve(node.children.size());
    for (const Command* child : node.children) names.emplace_back(child->Name());
    if (!names.empty()) out += "    \"" + node.path + "\") REPLY=\"" + Join(names, " ") + "\" ;;\n";
  }
  out += "    *) REPLY=\"\" ;;\n  esac\n}\n\n__dozurazi_flags() {\n  case \"$1\" in\n";
  for (const Node& node : nodes) {
    out += "    \"" + node.path + "\") REPLY=\"" + Join(FlagSpellings(node), " ") + "\" ;;\n";
  }
  out += R"(    *) REPLY="" ;;
  esac
}

_dozurazi() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="" cmdpath="dozurazi" word REPLY i positional=0
  (( COMP_CWORD > 1 )) && prev="${COMP_WORDS[COMP_CWORD-1]}"
  for (( i = 1; i < COMP_CWORD; i++ )); do
    word="${COMP_WORDS[i]}"
    case "$word" in
      --) positional=1; break ;;
      -*)
        if [[ "$word" != *=* ]] && __dozurazi_takes_value "$cmdpath" "$word"; then
          (( i++ ))
        fi ;;
      *)
        if __dozurazi_child "$cmdpath" "$word"; then cmdpath="$REPLY"; else positional=1; break; fi ;;
    esac
  done
  COMPREPLY=()
  if [[ -n "$prev" && "$prev" != *=* ]] && __dozurazi_takes_value "$cmdpath" "$prev"; then
    [[ "$prev" == "--config" ]] && COMPREPLY=( $(compgen -f -- "$cur") )
    return 0
  fi
  if [[ "$cur" == -* ]]; then
    __dozurazi_flags "$cmdpath"
  elif (( positional )); then
    REPLY=""
  else
    __dozurazi_words "$cmdpath"
  fi
  COMPREPLY=( $(compgen -W "$REPLY" -- "$cur") )
}

complete -F _dozurazi dozurazi vexlarai
)";
  return out;
}

std::string ZshCompletion(const Command& root) {
  std::vector<Node> nodes = CollectNodes(root);
  std::string out =
      "#compdef dozurazi vexlarai\n# zsh completion for dozurazi\n\n" + ShHelpers(nodes);
  out +=
      "__dozurazi_entries() {\n  # $1: path, $2: \"flags\" or \"commands\"\n  case \"$1 $2\" in\n";
  for (const Node& node : nodes) {
    std::vector<std::string> commands;
    commands.reserve(node.children.size());
    for (const Command* child : node.children) {
      commands.push_back(ShellQuote(std::string(child->Name()) + ":" + child->ShortText()));
    }
    if (!commands.empty()) {
      out += "    \"" + node.path + " commands\") entries=(" + Join(commands, " ") + ") ;;\n";
    }
    std::vector<std::string> flags;
    for (const Flag& flag : node.flags) {
      flags.push_back(ShellQuote("--" + flag.name + ":" + PlainHelp(flag)));
      if (flag.shorthand != 0) {
        flags.push_back(ShellQuote(std::string("-") + flag.shorthand + ":" + PlainHelp(flag)));
      }
    }
    out += "    \"" + node.path + " flags\") entries=(" + Join(flags, " ") + ") ;;\n";
  }
  out += R"(  esac
}

_dozurazi() {
  local cmdpath="dozurazi" word REPLY positional=0 cur="${words[CURRENT]}" prev=""
  local -i i
  local -a entries
  (( CURRENT > 2 )) && prev="${words[CURRENT-1]}"
  for (( i = 2; i < CURRENT; i++ )); do
    word="${words[i]}"
    case "$word" in
      --) positional=1; break ;;
      -*)
        if [[ "$word" != *=* ]] && __dozurazi_takes_value "$cmdpath" "$word"; then
          (( i++ ))
        fi ;;
      *)
        if __dozurazi_child "$cmdpath" "$word"; then cmdpath="$REPLY"; else positional=1; break; fi ;;
    esac
  done
  if [[ -n "$prev" && "$prev" != *=* ]] && __dozurazi_takes_value "$cmdpath" "$prev"; then
    [[ "$prev" == "--config" ]] && _files
    return
  fi
  if [[ "$cur" == -* ]]; then
    __dozurazi_entries "$cmdpath" flags
    (( ${#entries} )) && _describe -t options 'option' entries
  elif (( ! positional )); then
    __dozurazi_entries "$cmdpath" commands
    (( ${#entries} )) && _describe -t commands 'command' entries
  fi
}

if [ "$funcstack[1]" = "_dozurazi" ]; then
  _dozurazi "$@"
else
  compdef _dozurazi dozurazi vexlarai
fi
)";
  return out;
}

std::string FishCompletion(const Command& root) {
  std::vector<Node> nodes = CollectNodes(root);
  std::string out = "# fish completion for dozurazi\n\n";
  out += "function __dozurazi_child --argument-names cmdpath word\n    switch \"$cmdpath $word\"\n";
  for (const Node& node : nodes) {
    for (const Command* child : node.children) {
      out += "        case " + FishQuote(node.path + " " + std::string(child->Name())) +
             "\n            echo " + FishQuote(child->Path()) + "\n";
    }
  }
  out += "        case '*'\n            return 1\n    end\nend\n\n";
  out +=
      "function __dozurazi_takes_value --argument-names cmdpath word\n"
      "    switch \"$cmdpath $word\"\n";
  for (const Node& node : nodes) {
    std::vector<std::string> cases = ValueFlagCases(node);
    if (cases.empty()) continue;
    for (std::string& c : cases) c = FishQuote(c.substr(1, c.size() - 2));
    out += "        case " + Join(cases, " ") + "\n            return 0\n";
  }
  out += R"(    end
    return 1
end

# The command path before the cursor; " --" is appended once a word that
# names no sub-command (or "--") has been seen.
function __dozurazi_path
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l cmdpath dozurazi
    set -l skip 0
    for word in $tokens
        if test $skip = 1
            set skip 0
            continue
        end
        switch $word
            case '--'
                echo "$cmdpath --"
                return
            case '-*'
                if not string match -q -- '*=*' $word; and __dozurazi_takes_value $cmdpath $word
                    set skip 1
                end
            case '*'
                set -l next (__dozurazi_child $cmdpath $word)
                if test -z "$next"
                    echo "$cmdpath --"
                    return
                end
                set cmdpath $next
        end
    end
    echo $cmdpath
end

function __dozurazi_at --argument-names cmdpath
    test (__dozurazi_path) = "$cmdpath"
end

function __dozurazi_in --argument-names cmdpath
    set -l current (__dozurazi_path)
    test "$current" = "$cmdpath"; or test "$current" = "$cmdpath --"
end

complete -c dozurazi -f
)";
  for (const Node& node : nodes) {
    std::string at = FishQuote("__dozurazi_at '" + node.path + "'");
    std::string in = FishQuote("__dozurazi_in '" + node.path + "'");
    for (const Command* child : node.children) {
      out += "complete -c dozurazi -n " + at + " -a " + FishQuote(child->Name()) + " -d " +
             FishQuote(child->ShortText()) + "\n";
    }
    for (const Flag& flag : node.flags) {
      out += "complete -c dozurazi -n " + in;
      if (flag.shorthand != 0) out += std::string(" -s ") + flag.shorthand;
      out += " -l " + flag.name;
      if (flag.TakesValue()) out += flag.name == "config" ? " -r -F" : " -r";
      out += " -d " + FishQuote(PlainHelp(flag)) + "\n";
    }
  }
  // The program's second name completes the same way.
  out += "complete -c vexlarai -f -w dozurazi\n";
  return out;
}

namespace {

// A PowerShell single-quoted string: a quote is doubled.
std::string PowerShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// @('a', 'b', ...): a list of one item stays a list inside @().
std::string PowerShellList(const std::vector<std::string>& items) {
  std::vector<std::string> quoted;
  quoted.reserve(items.size());
  for (const std::string& item : items) quoted.push_back(PowerShellQuote(item));
  return "@(" + Join(quoted, ", ") + ")";
}

}  // namespace

std::string PowerShellCompletion(const Command& root) {
  std::vector<Node> nodes = CollectNodes(root);
  std::string children, next, flags, takes_value, help;
  auto describe = [&help](const std::string& key, std::string_view text) {
    help += "  " + PowerShellQuote(key) + " = " + PowerShellQuote(text) + "\n";
  };
  for (const Node& node : nodes) {
    std::vector<std::string> child_names, flag_spellings, value_spellings;
    for (const Command* child : node.children) {
      const std::string name(child->Name());
      child_names.push_back(name);
      describe(node.path + " " + name, child->ShortText());
      next += "  " + PowerShellQuote(node.path + " " + name) + " = " +
              PowerShellQuote(child->Path()) + "\n";
    }
    for (const Flag& flag : node.flags) {
      std::vector<std::string> spellings = {"--" + flag.name};
      if (flag.shorthand != 0) spellings.push_back(std::string("-") + flag.shorthand);
      for (const std::string& spelling : spellings) {
        flag_spellings.push_back(spelling);
        describe(node.path + " " + spelling, PlainHelp(flag));
        if (flag.TakesValue()) value_spellings.push_back(spelling);
      }
    }
    const std::string key = "  " + PowerShellQuote(node.path) + " = ";
    children += key + PowerShellList(child_names) + "\n";
    flags += key + PowerShellList(flag_spellings) + "\n";
    takes_value += key + PowerShellList(value_spellings) + "\n";
  }
  std::string out = "# PowerShell completion for dozurazi and vexlarai\n\n";
  out += "$__dozuraziChildren = @{\n" + children + "}\n";
  out += "$__dozuraziNext = @{\n" + next + "}\n";
  out += "$__dozuraziFlags = @{\n" + flags + "}\n";
  out += "$__dozuraziTakesValue = @{\n" + takes_value + "}\n";
  out += "$__dozuraziHelp = @{\n" + help + "}\n";
  out += R"(
Register-ArgumentCompleter -Native -CommandName dozurazi, vexlarai, dozurazi.exe, vexlarai.exe -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    # The whole words before the cursor, without the program's name.
    $words = @($commandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        ForEach-Object { $_.ToString() } | Select-Object -Skip 1)
    $path = 'dozurazi'
    $positional = $false
    $skip = $false
    foreach ($word in $words) {
        if ($skip) { $skip = $false; continue }
        if ($word -eq '--') { $positional = $true; break }
        if ($word.StartsWith('-')) {
            if (-not $word.Contains('=') -and $__dozuraziTakesValue[$path] -contains $word) { $skip = $true }
            continue
        }
        $key = "$path $word"
        if ($__dozuraziNext.ContainsKey($key)) { $path = $__dozuraziNext[$key] } else { $positional = $true; break }
    }
    # An option's value, or a word after the options: nothing to offer.
    if ($skip) { return }
    if ($wordToComplete.StartsWith('-')) {
        $candidates = $__dozuraziFlags[$path]
        $kind = 'ParameterName'
    } elseif (-not $positional) {
        $candidates = $__dozuraziChildren[$path]
        $kind = 'ParameterValue'
    } else {
        return
    }
    foreach ($candidate in $candidates) {
        if ($candidate.StartsWith($wordToComplete)) {
            $tip = $__dozuraziHelp["$path $candidate"]
            [System.Management.Automation.CompletionResult]::new($candidate, $candidate, $kind, $tip)
        }
    }
}
)";
  return out;
}

void AddCompletionCommand(Command& root) {
  auto completion = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell",
      "Generate the autocompletion script for dozurazi for the specified shell.\n"
      "See each sub-command's help for details on how to use the generated script.");
  struct Shell {
    const char* name;
    const char* long_text;
    std::string (*script)(const Command&);
  };
  const Shell shells[] = {
      {"bash",
       "Generate the autocompletion script for the bash shell.\n\n"
       "To load completions in your current shell session:\n\n"
       "  source <(dozurazi completion bash)\n\n"
       "To load completions for every new session, write the script to your\n"
       "bash-completion folder, for example:\n\n"
       "  dozurazi completion bash > ~/.local/share/bash-completion/completions/dozurazi",
       BashCompletion},
      {"zsh",
       "Generate the autocompletion script for the zsh shell.\n\n"
       "To load completions in your current shell session (after compinit):\n\n"
       "  source <(dozurazi completion zsh)\n\n"
       "To load completions for every new session, write the script as _dozurazi\n"
       "into a folder of your fpath, for example:\n\n"
       "  dozurazi completion zsh > \"${fpath[1]}/_dozurazi\"",
       ZshCompletion},
      {"fish",
       "Generate the autocompletion script for the fish shell.\n\n"
       "To load completions in your current shell session:\n\n"
       "  dozurazi completion fish | source\n\n"
       "To load completions for every new session:\n\n"
       "  dozurazi completion fish > ~/.config/fish/completions/dozurazi.fish",
       FishCompletion},
      {"powershell",
       "Generate the autocompletion script for PowerShell.\n\n"
       "To load completions in your current shell session:\n\n"
       "  dozurazi completion powershell | Out-String | Invoke-Expression\n\n"
       "To load completions for every new session, add the output of the above command\n"
       "to your PowerShell profile.",
       PowerShellCompletion},
  };
  for (const Shell& shell : shells) {
    auto command = std::make_unique<Command>(
        shell.name, std::string("Generate the autocompletion script for ") + shell.name,
        shell.long_text);
    command->SetSkipsStartUpHook();
    command->SetHandler([script = shell.script](const Invocation& inv) -> core::Status {
      Write(inv.io.out, script(inv.command->Root()));
      return {};
    });
    completion->Add(std::move(command));
  }
  root.Add(std::move(completion));
}

}  // namespace dozurazi::cli
