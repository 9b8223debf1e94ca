#include "render/markdown/document.h"

#include <md4c.h>

#include <array>
#include <optional>

#include "render/inline_scan.h"
#include "render/markdown/entity.h"

namespace dozurazi::render::markdown {
namespace {

// The attribute's text with its entities decoded (link destinations, code
// block languages).
std::string AttributeText(const MD_ATTRIBUTE& attribute) {
  std::string out;
  if (attribute.text == nullptr) return out;
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET begin = attribute.substr_offsets[i], end = attribute.substr_offsets[i + 1];
    std::string_view part(attribute.text + begin, end - begin);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_ENTITY:
        AppendEntity(out, part);
        break;
      case MD_TEXT_NULLCHAR:
        out += "\xEF\xBF\xBD";
        break;
      default:
        out += part;
    }
  }
  return out;
}

// Whether `text` has a first letter of a status word (every match holds one):
// most text has none, and one table look-up a byte beats find_first_of.
bool MayHoldStatusWord(std::string_view text) {
  static constexpr auto kStarts = [] {
    std::array<bool, 256> starts{};
    for (unsigned char c : std::string_view("RCYDWGHO")) starts[c] = true;
    return starts;
  }();
  for (char c : text) {
    if (kStarts[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

// Walks the parser's events and builds the document. The stack holds the
// open containers; each is the last child of the one below, so adding a
// child to the top never moves a block that is on the stack.
class Builder {
 public:
  Builder(std::vector<std::string>& links, const std::function<void(Block&)>& emit)
      : links_(links), emit_(emit) {
    stack_.push_back(&root_);
  }

  void EnterBlock(MD_BLOCKTYPE type, void* detail) {
    implicit_ = nullptr;
    switch (type) {
      case MD_BLOCK_DOC:
        return;
      case MD_BLOCK_QUOTE:
        if (Flatten()) return;
        Open(BlockKind::kQuote);
        return;
      case MD_BLOCK_UL: {
        if (Flatten()) return;
        Block& b = Open(BlockKind::kList);
        b.tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
        return;
      }
      case MD_BLOCK_OL: {
        if (Flatten()) return;
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        Block& b = Open(BlockKind::kList);
        b.ordered = true;
        b.tight = d->is_tight != 0;
        b.start = d->start;
        return;
      }
      case MD_BLOCK_LI: {
        if (Flatten()) return;
        const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        Block& b = Open(BlockKind::kItem);
        if (d->is_task) b.task = (d->task_mark == ' ') ? ' ' : 'x';
        return;
      }
      case MD_BLOCK_HR:
        Open(BlockKind::kRule);
        return;
      case MD_BLOCK_H:
        Open(BlockKind::kHeading).level =
            static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        return;
      case MD_BLOCK_CODE: {
        Block& b = Open(BlockKind::kCode);
        b.info = AttributeText(static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang);
        return;
      }
      case MD_BLOCK_HTML:
        Open(BlockKind::kHTML);
        return;
      case MD_BLOCK_P:
        Open(BlockKind::kParagraph);
        return;
      case MD_BLOCK_TABLE:
        Open(BlockKind::kTable);
        return;
      case MD_BLOCK_THEAD:
        in_head_ = true;
        return;
      case MD_BLOCK_TBODY:
        in_head_ = false;
        return;
      case MD_BLOCK_TR:
        // md4c gives each row as many cells as the header has.
        stack_.back()->cells.emplace_back();
        return;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        Block& table = *stack_.back();
        table.cells.back().emplace_back();
        if (in_head_) {
          const auto align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
          table.alignments.push_back(align == MD_ALIGN_CENTER  ? Alignment::kCenter
                                     : align == MD_ALIGN_RIGHT ? Alignment::kRight
                                                               : Alignment::kLeft);
        }
        in_cell_ = true;
        return;
      }
    }
  }

  void LeaveBlock(MD_BLOCKTYPE type) {
    implicit_ = nullptr;
    switch (type) {
      case MD_BLOCK_DOC:
      case MD_BLOCK_THEAD:
      case MD_BLOCK_TBODY:
      case MD_BLOCK_TR:
        return;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        in_cell_ = false;
        return;
      case MD_BLOCK_QUOTE:
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
      case MD_BLOCK_LI:
        // Containers close innermost first, so while any is flattened the
        // one closing is one of them.
        if (flattened_ > 0) {
          --flattened_;
          return;
        }
        Close();
        return;
      default:
        Close();
    }
  }

  void EnterSpan(MD_SPANTYPE type, void* detail) {
    switch (type) {
      case MD_SPAN_EM:
        ++depth_[0];
        break;
      case MD_SPAN_STRONG:
        ++depth_[1];
        break;
      case MD_SPAN_DEL:
        ++depth_[2];
        break;
      case MD_SPAN_CODE:
        ++depth_[3];
        break;
      case MD_SPAN_A:
        link_stack_.push_back(AddLink(AttributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href)));
        break;
      case MD_SPAN_IMG:
        image_stack_.push_back(
            AddLink(AttributeText(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src)));
        break;
      default:
        break;
    }
  }

  void LeaveSpan(MD_SPANTYPE type) {
    switch (type) {
      case MD_SPAN_EM:
        --depth_[0];
        break;
      case MD_SPAN_STRONG:
        --depth_[1];
        break;
      case MD_SPAN_DEL:
        --depth_[2];
        break;
      case MD_SPAN_CODE:
        --depth_[3];
        break;
      case MD_SPAN_A:
        if (!link_stack_.empty()) link_stack_.pop_back();
        break;
      case MD_SPAN_IMG:
        if (!image_stack_.empty()) {
          const int32_t image = image_stack_.back();
          image_stack_.pop_back();
          // The picture cannot be shown: its address follows the alt text.
          if (!links_[static_cast<size_t>(image)].empty()) {
            Add(" (" + links_[static_cast<size_t>(image)] + ")", kMuted, -1);
          }
        }
        break;
      default:
        break;
    }
  }

  void Text(MD_TEXTTYPE type, std::string_view text) {
    Block& top = *stack_.back();
    if (top.kind == BlockKind::kCode || top.kind == BlockKind::kHTML) {
      if (type == MD_TEXT_NULLCHAR) {
        top.code += "\xEF\xBF\xBD";
      } else {
        top.code += text;
      }
      return;
    }
    switch (type) {
      case MD_TEXT_NULLCHAR:
        Add("\xEF\xBF\xBD", Marks(), CurrentLink());
        return;
      case MD_TEXT_BR:
        Add("\n", 0, -1);
        return;
      case MD_TEXT_SOFTBR:
        Add(" ", Marks(), CurrentLink());
        return;
      case MD_TEXT_ENTITY: {
        std::string decoded;
        AppendEntity(decoded, text);
        AddScanned(decoded);
        return;
      }
      case MD_TEXT_HTML:
        Add(text, Marks() | kRawHTML, CurrentLink());
        return;
      case MD_TEXT_CODE: {
        // Line ends inside a code span show as spaces.
        std::string flat(text);
        for (char& c : flat)
          if (c == '\n') c = ' ';
        Add(flat, Marks(), CurrentLink());
        return;
      }
      default:
        AddScanned(text);
    }
  }

 private:
  // Containers nested deeper than this are drawn as part of the deepest one:
  // a reply of a hundred thousand ">" would otherwise nest the tree (and the
  // drawing) that deep and overflow the stack. At 32 levels the text has long
  // run out of width anyway.
  static constexpr size_t kMaxNesting = 32;

  bool Flatten() {
    if (flattened_ == 0 && stack_.size() <= kMaxNesting) return false;
    ++flattened_;
    return true;
  }

  void Close() {
    if (stack_.size() > 1) stack_.pop_back();
    if (stack_.size() == 1 && !root_.children.empty()) {
      emit_(root_.children.back());
      root_.children.clear();
    }
  }

  Block& Open(BlockKind kind) {
    Block& parent = *stack_.back();
    parent.children.emplace_back();
    Block& b = parent.children.back();
    b.kind = kind;
    stack_.push_back(&b);
    return b;
  }

  int32_t AddLink(std::string url) {
    links_.push_back(std::move(url));
    return static_cast<int32_t>(links_.size() - 1);
  }

  int32_t CurrentLink() const { return link_stack_.empty() ? -1 : link_stack_.back(); }

  uint16_t Marks() const {
    uint16_t m = 0;
    if (depth_[0] > 0) m |= kItalic;
    if (depth_[1] > 0) m |= kBold;
    if (depth_[2] > 0) m |= kStrike;
    if (depth_[3] > 0) m |= kCode;
    if (!link_stack_.empty()) m |= kLink;
    if (!image_stack_.empty()) m |= kImage;
    return m;
  }

  // Normal text, its status words (RED, WARNING, OK, ...) marked.
  void AddScanned(std::string_view text) {
    const uint16_t marks = Marks();
    const int32_t link = CurrentLink();
    if (in_cell_ || (marks & kCode) != 0 || !MayHoldStatusWord(text)) {
      Add(text, marks, link);
      return;
    }
    // The next match of each level, looked for again only once passed.
    constexpr StatusLevel kLevels[] = {StatusLevel::kCritical, StatusLevel::kWarning,
                                       StatusLevel::kHealthy};
    constexpr uint16_t kMarks[] = {kCritical, kWarning, kHealthy};
    std::optional<Span> next[3];
    for (int i = 0; i < 3; ++i) next[i] = FindStatusWord(text, 0, kLevels[i]);
    size_t pos = 0;
    while (true) {
      int best = -1;
      for (int i = 0; i < 3; ++i) {
        if (next[i] && (best < 0 || next[i]->begin < next[best]->begin)) best = i;
      }
      if (best < 0 || next[best]->end == next[best]->begin) break;
      const Span found = *next[best];
      Add(text.substr(pos, found.begin - pos), marks, link);
      Add(text.substr(found.begin, found.end - found.begin), marks | kMarks[best], link);
      pos = found.end;
      for (int i = 0; i < 3; ++i) {
        if (next[i] && next[i]->begin < pos) next[i] = FindStatusWord(text, pos, kLevels[i]);
      }
    }
    Add(text.substr(std::min(pos, text.size())), marks, link);
  }

  void Add(std::string_view text, uint16_t marks, int32_t link) {
    if (text.empty()) return;
    Block& top = *stack_.back();
    if (top.kind == BlockKind::kTable) {
      if (top.cells.empty() || top.cells.back().empty()) return;
      std::string& cell = top.cells.back().back();
      if (text.find('\n') != std::string_view::npos) {
        for (char c : text) cell += c == '\n' ? ' ' : c;
      } else if ((marks & kCode) != 0) {
        // A pipe in a cell is escaped even inside a code span.
        for (size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
          cell += text[i];
        }
      } else {
        cell += text;
      }
      return;
    }
    Block* target = &top;
    if (top.kind != BlockKind::kParagraph && top.kind != BlockKind::kHeading) {
      // Tight list items hold their text without a paragraph around it.
      if (implicit_ == nullptr) {
        top.children.emplace_back();
        implicit_ = &top.children.back();
      }
      target = implicit_;
    }
    std::vector<Piece>& pieces = target->inlines;
    if (!pieces.empty() && pieces.back().marks == marks && pieces.back().link == link &&
        text != "\n" && pieces.back().text != "\n") {
      pieces.back().text += text;
    } else {
      pieces.push_back({std::string(text), marks, link});
    }
  }

  Block root_;
  std::vector<Block*> stack_;
  Block* implicit_ = nullptr;
  std::vector<std::string>& links_;
  const std::function<void(Block&)>& emit_;
  std::vector<int32_t> link_stack_, image_stack_;
  int depth_[4] = {0, 0, 0, 0};  // emphasis, strong, strikethrough, code
  size_t flattened_ = 0;         // containers not opened, past kMaxNesting
  bool in_head_ = false, in_cell_ = false;
};

Builder& Of(void* userdata) {
  return *static_cast<Builder*>(userdata);
}

}  // namespace

void Parse(std::string_view text, std::vector<std::string>& links,
           const std::function<void(Block&)>& emit) {
  Builder builder(links, emit);
  MD_PARSER parser{};
  parser.abi_version = 0;
  // GitHub's dialect: tables, strikethrough, task lists, bare URL, www and
  // e-mail autolinks.
  parser.flags = MD_DIALECT_GITHUB;
  parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return Of(u).EnterBlock(t, d), 0; };
  parser.leave_block = [](MD_BLOCKTYPE t, void*, void* u) { return Of(u).LeaveBlock(t), 0; };
  parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return Of(u).EnterSpan(t, d), 0; };
  parser.leave_span = [](MD_SPANTYPE t, void*, void* u) { return Of(u).LeaveSpan(t), 0; };
  parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
    return Of(u).Text(t, std::string_view(s, n)), 0;
  };
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &builder);
}

}  // namespace dozurazi::render::markdown
