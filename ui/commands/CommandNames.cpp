// Command names, tool tips with their state notes, categories and the titles
// of parameterised hot keys.
#include "ui/commands/CommandNames.h"

#include <algorithm>
#include <cctype>

#include "core/text/Colors.h"
#include "core/text/Units.h"
#include "core/ui/Folders.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"

// Builds the texts shown for a command: its name, first hot key, category, and a tool tip that
// depends on the current state. Names and longer hints come from two indexed resource tables
// loaded on first use and converted to UTF-8; a few names are chosen in code instead.
// GetCommandTip joins name, keys and hint, then asks the command manager whether the command is
// enabled and adds either a state note or the reason it is not. StateNote looks at the Format
// Brush, the mouse tool, the selection and the merged formats to choose its wording. The category
// table serves both the names and the command lists.
TCommandTextHooks& CommandTextHooks() {
  static TCommandTextHooks hooks;
  return hooks;
}

// Asks for the command manager first, so that manager exists before the texts object and is
// destroyed after it.
TCommandTexts& CommandTexts() {
  static TCommandTexts texts(CommandManager(), HotKeyManager());
  return texts;
}

// The position is the category's bit in ListCategoryCommands (File 1, Edit 2, Font 4), so moving a
// row changes what stored masks mean. An id may stand in several rows, and GetCommandName reports
// the first. The '\r' in a name is a line break that GetCommandName turns into a space.
const std::array<TCommandCategory, CommandCategoryCount> CommandCategories = {{
    {"File", {100, 105, 1000, 1001, 1002, 1006, 1004, 643, 120, 1260, 1270, 125, 15500, 180, 200, 205, 231, 230, 202, 203, 235,
              220, 225, 233, 122, 123, 240, 260, 265, 12310, 290, 280, 300, 305, 320, 325, 140, 160, 1311, 1312, 360}},
    {"Edit", {3840, 3860, 3880, 3900, 3340, 3420, 3360, 3380, 3400, 3640, 3641, 3645, 3647, 3646, 3648, 4500, 3820,
              4510, 4511, 5065, 5066, 5067, 5068, 5069, 5070, 3200, 3220, 3280, 3240, 3260, 3300, 3320, 3740, 3760, 3785,
              3780, 3800, 3805, 3810, 8050, 3500, 3745, 3680, 5250, 4040, 3980, 4000, 4020, 4025, 4030, 3920, 3925,
              3930, 3931, 3936, 3935, 3720, 3960, 3940, 6400, 3440, 3445, 3480, 3460, 3485}},
    {"Font", {212100, 12060, 212200, 12080, 12260, 12280, 12300, 12120, 12140, 12160, 12161, 12162, 12163, 12164,
              12167, 12165, 12166, 12168, 12169, 12150, 12170, 12171, 704, 705, 702, 12180, 12200, 12380, 12400, 12215,
              12210, 12285, 12360, 12340, 12240, 12220, 12020, 12040, 3510, 3511, 12320, 12000}},
    {"Paragraph", {209050, 9060, 9310, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170, 9140, 9160, 9235,
                   9240, 9243, 9246, 9250, 9251, 9255, 9256, 9180, 9200, 9220, 9300, 9270, 9271, 9272, 9273, 9274, 9280,
                   9315, 209150, 9020, 9040, 3510, 3511, 9260, 9000}},
    {"Insert", {3580, 3000, 3001, 3002, 3003, 3007, 3025, 3026, 3027, 3008, 3009, 3010, 3011, 3012, 3014, 3015, 3016,
                3017, 3018, 3019, 3020, 3021, 3022, 3080, 3081, 3082, 3083, 3540, 3560, 3520, 3620, 3600, 3590, 15600,
                5050, 5051, 5052, 4540, 4531, 4538, 15900, 4600, 5300, 5303, 5295, 3630, 5000, 15750, 5100}},
    {"View", {206100, 6160, 6172, 6173, 6170, 6171, 6174, 6195, 6196, 703, 6200, 8100, 8102, 8101, 8110, 4220, 6000,
              8120, 7000, 6071, 6070, 6072, 6500, 7200, 6060, 6065, 6020, 6080, 6081, 6100, 6140, 701, 90400, 90000,
              90020, 90040, 90060, 90080, 90100, 90105, 90106, 90107, 90108, 90109, 90110, 90111, 90112, 90113}},
    {"Tools", {800, 845, 816, 12440, 12445, 870, 875, 850, 860, 863, 864, 600, 880, 890, 1200, 4120, 650, 660, 620, 645,
               642, 644, 641, 640, 647}},
    {"Custom 1", {}},
    {"Custom 2", {}},
    {"Custom 3", {}},
    {"Hyperlink\rHistory", {4546, 4547, 4548}},
    {"Hyperlink", {4541, 4545, 4550, 4555, 4560, 4561, 4565}},
    {"Table of\rContents", {4601, 4620, 4630, 4640, 4645, 4650, 4655}},
    {"Index", {5330, 5331, 5332, 5333, 5334, 5335}},
    {"Document\rProject", {1311, 1312, 1313, 1314, 1315, 1316}},
    {"Header &\rFooter", {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410}},
    {"Bulleted List", {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532}},
    {"Numbered List", {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351}},
    {"View Side\rBy Side", {90405, 90401, 90402, 90403, 90406, 90407}},
    {"Table", {16000, 15950, 16100, 16170, 16180, 16110, 16111, 15940, 16150, 16156, 16155, 16190, 16112, 16160}},
    {"Picture", {15000, 3700, 15045, 15046, 15049, 15047}},
    {"Horizontal\rLine", {15110, 15115, 15120}},
    {"Footnote", {5074, 5075, 5080, 5085, 5058, 5063}},
    {"Endnote", {5074, 5076, 5081, 5086, 5057, 5064}},
    {"Footnote &\rEndnote", {5074, 5059, 5080, 5085, 5081, 5086, 5062}},
    {"Section\rBreak", {15640, 15641, 15642, 15643}},
    {"Spotlight", {8121, 8122}},
    {"Print\rPreview", {703, 291}},
    {"Help", {100000, 100070, 101210, 101120, 101121, 101125, 101122, 101123, 101124, 101220, 640}},
    {"Document Bar", {}},
}};

// Thirteen "Previous" names, then thirteen "Next" names in the same order, so both halves are
// indexed by the browse kind.
const std::array<const char*, 26> BrowseObjectNames = {
    "Previous find",     "Previous graphic",    "Previous heading",  "Previous section",
    "Previous page",     "Previous field",      "Previous hyperlink", "Previous bookmark",
    "Previous footnote", "Previous endnote",    "Previous repetition", "Previous overlong sentence",
    "Previous table",    "Next find",           "Next graphic",       "Next heading",
    "Next section",      "Next page",           "Next field",         "Next hyperlink",
    "Next bookmark",     "Next footnote",       "Next endnote",       "Next repetition",
    "Next overlong sentence", "Next table"};

// Indexed by the Kind of GetParamCommandText, so the order must follow the ph constants: font,
// size, font color, highlight.
const std::array<const char*, 4> ParamCommandFormats = {"Font (%s)", "Font size (%s pt)", "Font color (%s)",
                                                        "Highlight color (%s)"};

namespace {

// Two ids take over the texts of another. GetCommandTip replaces the id at its start, so hot key,
// enabled state and note are also those of the other id.
TCommandId Alias(TCommandId Id) {
  if (Id == 4537) return 4531;
  if (Id == 5301) return 5300;
  return Id;
}

// Replaces only the first "%s" and does not search the inserted value, so a font name containing
// "%s" comes out unchanged. A format without the mark is returned as it is.
std::string Fill(std::string Format, const std::string& Value) {
  if (const auto p = Format.find("%s"); p != std::string::npos) Format.replace(p, 2, Value);
  return Format;
}

// Stored texts are code page 1252; the program's strings are UTF-8.
std::string FromCp1252(const std::string& S) {
  // Covers bytes 0x80-0x9F, the only ones whose code point differs from the byte. A 0 marks a byte
  // the code page leaves undefined, which becomes a question mark.
  static const char16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  std::string out;
  // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and miss
  // the range tests and the table.
  for (unsigned char c : S) {
    char32_t u = c;
    if (c >= 0x80 && c < 0xA0) u = high[c - 0x80] ? high[c - 0x80] : U'?';
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // Two bytes are enough up to 0x7FF: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Three bytes serve the rest: 0x80 maps to 0x20AC and becomes E2 82 AC. The largest table
      // entry is 0x2122, so a four-byte form is not needed.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

const char* const FormatBrushSentence =
    "Since the Format Brush mode is on, this command changes the formatting borne by the Format Brush.";
const char* const ExcludedNote =
    "This formatting attribute is currently excluded from the Format Brush. The Format Brush will not modify the "
    "corresponding formatting of document text.";

bool FormatBrushOn() {
  const auto& h = CommandHooks();
  return h.State && h.State(TShellState::MouseTool) == MouseToolFormatBrush;
}

// No document counts as no selection, which spares StateNote a null test before each wording.
bool HasSelectionIn(TDoc* Doc) { return Doc && HasSelection(*Doc); }

// The paragraph field a command watches (-1 none) and its mixed note.
std::pair<int, const char*> ParagraphWatch(TCommandId Id) {
  // The number is the index given to TParFormat::Field. Ids that set the same attribute share one,
  // as the four alignment commands share 5. An id that falls through to -1 gets no note about
  // mixed or excluded formatting.
  if (Id >= 9080 && Id <= 9083) return {5, "The selected text contains paragraphs with different align."};
  if (Id == 9180 || Id == 9200 || Id == 9220) return {2, "The selected text contains paragraphs with different line spacing."};
  switch (Id) {
    case 9270: return {6, "The selected text contains both \"keep with next\" and not \"keep with next\" paragraphs."};
    case 9271: return {7, "The selected text contains both \"keep lines together\" and not \"keep lines together\" paragraphs."};
    case 9272: return {8, "The selected text contains both \"page break before\" and not \"page break before\" paragraphs."};
    case 9273: return {9, "The selected text contains a mix of paragraphs with and without \"widow/orphan control\"."};
    case 9274:
      return {13, "The selected text contains a mix of paragraphs with and without \"don't add space between paragraphs "
                  "of the same style\"."};
    case 9320: case 9321: case 9322:
      return {17, "The selected text contains paragraphs with different bullet and/or numbering formatting."};
    case 209050: return {14, "The selected text contains paragraphs associated with different styles."};
    default: return {-1, nullptr};
  }
}

// The same for characters, but the indexes belong to TCharFormat::Field: 6 here is the underline,
// while 6 in ParagraphWatch is "keep with next". StateNote must pair each table with its own
// format.
std::pair<int, const char*> CharacterWatch(TCommandId Id) {
  if (Id >= 12160 && Id <= 12169) return {6, "The selected text contains fragments with different underline formatting."};
  switch (Id) {
    case 12120: return {2, "The selected text contains both bold and non-bold fragments."};
    case 12140: return {3, "The current selection contains both italic and non-italic fragments."};
    case 12170: return {4, "The selected text contains both stroke and non-stroke fragments."};
    case 12171: return {5, "The selected text contains both double-stroke and non-double-stroke fragments."};
    case 12180: case 12200:
      return {17, "The selected text contains both sub-/superscripted and non-sub-/superscripted fragments."};
    case 12210: return {9, "The selected text contains both \"small caps\" and non-\"small caps\" fragments."};
    case 12215: return {10, "The selected text contains both \"all caps\" and non-\"all caps\" fragments."};
    case 12285: return {11, "The selected text contains both shadow and non-shadow fragments."};
    case 212100: return {0, "The selected text contains fragments formatted with different fonts."};
    case 212200: return {1, "The selected text contains fragments formatted with different font sizes."};
    default: return {-1, nullptr};
  }
}

// Decides which wording StateNote uses. An id must be listed here for its ParagraphWatch entry to
// be read; listed ids without an entry, such as 9000, get only the sentence on where the command
// applies.
bool IsParagraphTipCommand(TCommandId Id) {
  static const std::vector<TCommandId> ids = {9000, 9020, 9040, 9080, 9081, 9082, 9083, 9100, 9120, 9170, 9180, 9200, 9220,
                                              9235, 9260, 9270, 9271, 9272, 9273, 9274, 9300, 9310, 9320, 9321, 9322, 209050};
  return std::find(ids.begin(), ids.end(), Id) != ids.end();
}

bool IsCharacterTipCommand(TCommandId Id) {
  static const std::vector<TCommandId> ids = {12000, 12040, 12120, 12140, 12150, 12180, 12200, 12210, 12215, 12220,
                                              12240, 12285, 12320, 12340, 12360, 12380, 12400, 212100, 212200};
  // The range takes in the ten underline commands and 12170 and 12171, which are therefore absent
  // from the list.
  return (Id >= 12160 && Id <= 12171) || std::find(ids.begin(), ids.end(), Id) != ids.end();
}

}  // namespace

void TCommandTexts::LoadHints() {
  if (Loaded) return;
  // Set before the tables are fetched, so a failed load is not tried again; the accessors then
  // find a null table and return empty texts.
  Loaded = true;
  GetResourceData("COMMANDHINTS", "COMMANDHINTS", Hints, HintsSize);
  GetResourceData("COMMANDEXTHINTS", "COMMANDHINTS", ExtHints, ExtHintsSize);
}

// An empty result is how GetCommandName learns that there is no name. The conversion comes last,
// because the table holds code page 1252 bytes.
std::string TCommandTexts::Name(TCommandId Id) {
  LoadHints();
  std::string text;
  if (Hints) LookupIndexedString(Hints, HintsSize, Id, text);
  return FromCp1252(text);
}

// The text may still end with a help number; GetCommandTip cuts that off before showing it.
std::string TCommandTexts::ExtHint(TCommandId Id) {
  LoadHints();
  std::string text;
  if (ExtHints) LookupIndexedString(ExtHints, ExtHintsSize, Id, text);
  return FromCp1252(text);
}

std::string TCommandTexts::GetHotKeyText(TCommandId Id) const {
  // These ids show the keys of a related command: 212100 shows those of 12060. Only the lookup
  // changes; the caller's id stays as it was.
  switch (Id) {
    case 291: Id = 290; break;
    case 7410: Id = 7200; break;
    case 206100: Id = 6160; break;
    case 209050: Id = 9060; break;
    case 212100: Id = 12060; break;
    case 212200: Id = 12080; break;
    default: break;
  }
  const auto keys = Keys.GetCommandHotKeys(Id);
  // A command may have several hot keys; only the first is shown.
  return keys.empty() ? std::string() : THotKeyManager::HotKeyToText(keys.front());
}

std::string TCommandTexts::GetCommandName(TCommandId Id, bool WithHotKey, bool WithCategory, bool Quiet) {
  Id = Alias(Id);
  std::string name;
  const auto& h = CommandTextHooks();
  // 660 has two names depending on the installation, so its text is chosen here and not looked up
  // in the table.
  if (Id == 660) {
    name = IsPortableInstallation() ? "Install to PC" : "Install to removable drive";
  } else if (Id == 4225 || Id == 4226) {
    const std::int32_t kind = h.BrowseKind ? h.BrowseKind() : 0;
    // For 4226 the index starts at 13: kind 2 gives 15, "Next heading", while 4225 gives 2,
    // "Previous heading". A kind outside 0-12 leaves the name empty, and the next test deals with
    // it.
    if (kind >= 0 && kind <= 12) name = BrowseObjectNames[(Id == 4226 ? 13 : 0) + kind];
  } else {
    name = Name(Id);
  }
  // Returns before the hot key and category are added, so an unknown command never carries either.
  // Quiet lets list builders get an empty string instead of the placeholder.
  if (name.empty()) return Quiet ? std::string() : "Unknown command";
  if (WithHotKey) {
    if (const std::string keys = GetHotKeyText(Id); !keys.empty()) name += " (" + keys + ")";
  }
  if (WithCategory) {
    for (const TCommandCategory& c : CommandCategories) {
      // The first row that holds the id wins: 1311 stands under File and under Document Project
      // and is reported as File. An id in no row gets no category suffix.
      if (std::find(c.Ids.begin(), c.Ids.end(), Id) == c.Ids.end()) continue;
      std::string category = c.Name;
      std::replace(category.begin(), category.end(), '\r', ' ');
      name += " (Category: " + category + ")";
      break;
    }
  }
  return name;
}

// Returns text to append to the tip of an enabled command. Each non-empty note starts with its own
// "^p^p", so an empty one leaves no blank paragraph. The order matters: 702, 704 and 705 have
// their own wording and return before the general formatting notes.
std::string TCommandTexts::StateNote(TCommandId Id) {
  TDoc* doc = Commands.GetTargetDoc();
  const bool brush = FormatBrushOn();
  const bool selection = HasSelectionIn(doc);
  const auto& hooks = CommandHooks();
  if (Id == 702) {
    if (brush) return {};
    return std::string("^p^p") +
           (selection ? "Click this command to start the Format Brush mode, and load the format of the current "
                        "document selection onto the Format Brush. If entire paragraphs are selected, the Format "
                        "Brush would pick both the font & paragraph formatting of the selection. Otherwise only the "
                        "font formatting of the selected text gets picked.^p^pAlternatively, choose an item from the "
                        "drop-down menu of this command to apply the corresponding formatting to the document "
                        "selection without starting the Format Brush mode."
                      : "Click this command to start the Format Brush mode, and load the format at the current "
                        "document location onto the Format Brush.^p^pYou can also start the Format Brush mode by "
                        "choosing an item from the drop-down menu of this command.");
  }
  // The cases go from the narrowest state outwards: Format Brush on, the command's own mode on, a
  // selection present, none of these. The first that holds gives the note.
  if (Id == 704 || Id == 705) {
    const bool highlight = Id == 704;
    if (brush) {
      const TCharFormat* b = hooks.BrushCharFormat ? hooks.BrushCharFormat() : nullptr;
      // A brush that holds no character format counts as one that excludes the color, so both get
      // the advice on including it.
      const bool unset = !b || (highlight ? b->Highlight : b->Color) == FormatUnset;
      std::string note = std::string("^p^p") + FormatBrushSentence + "^p^p";
      if (unset) {
        note += std::string(ExcludedNote) +
                (highlight ? "^pTo include highlight in the Format Brush, choose the desired color from the drop-down "
                             "menu of this command."
                           : "^pTo include font color in the Format Brush, choose the desired color from the "
                             "drop-down menu of this command.");
      } else {
        note += highlight ? "To exclude highlight from the Format Brush, click this command.^p^pTo change the "
                            "highlight color borne by the Format Brush, use the drop-down menu of this command."
                          : "To exclude font color from the Format Brush, click this command.^p^pTo change the font "
                            "color borne by the Format Brush, use the drop-down menu of this command.";
      }
      return note;
    }
    // The tool number is the id less 700: 4 for Highlight, 5 for Font Color.
    const bool modeOn = hooks.State && hooks.State(TShellState::MouseTool) == (highlight ? 4 : 5);
    if (modeOn)
      return highlight
                 ? "^p^pThe Highlight mode is on. Now you can apply the chosen highlight color to text fragments by "
                   "selecting them with the mouse. The chosen highlight color would also be applied to any text that "
                   "you type under the Highlight mode.^p^pClick this command to cancel the Highlight mode, or choose "
                   "another color for the Highlight mode from the drop-down list of this command."
                 : "^p^pThe Font Color mode is on. Now you can apply the chosen font color to text fragments by "
                   "selecting them with the mouse. The chosen font color would also be applied to any text that you "
                   "type under the Font Color mode.^p^pClick this command to cancel the Font Color mode, or choose "
                   "another color for the Font Color mode from the drop-down list of this command.";
    // With a selection the click applies the color at once; without one it starts the mode, so the
    // two notes must stay apart.
    if (selection)
      return highlight ? "^p^pClick this command to apply the current highlight color to the selected text. To apply "
                         "a different color, choose it from the drop-down list of this command."
                       : "^p^pClick this command to apply the current font color to the selected text. To apply a "
                         "different color, choose it from the drop-down list of this command.";
    return highlight
               ? "^p^pClick this command to start the Highlight mode with the current highlight color, or choose "
                 "another color from the drop-down list of this command.^p^pWhen the Highlight mode is on, you can "
                 "apply the chosen highlight color to text fragments by selecting them with the mouse. The chosen "
                 "highlight color would also be applied to any text that you type under the Highlight mode."
               : "^p^pClick this command to start the Font Color mode with the current color, or choose another "
                 "color from the drop-down list of this command.^p^pWhen the Font Color mode is on, you can apply "
                 "the chosen font color to text fragments by selecting them with the mouse. The chosen font color "
                 "would also be applied to any text that you type under the Font Color mode.";
  }
  const bool paragraph = IsParagraphTipCommand(Id), character = IsCharacterTipCommand(Id);
  if (paragraph || character) {
    // Being in Format Brush mode is not enough: a command outside FormatBrushCommands, such as
    // 9100, still works on the document and gets the document wording.
    const bool onBrush = brush && IsFormatBrushCommand(Id);
    std::string note = "^p^p";
    if (onBrush) {
      note += FormatBrushSentence;
    } else if (paragraph) {
      // Paragraph commands act on the current paragraph even without a selection, so they need no
      // word about the "Format without selection" option.
      note += selection ? "Would be applied to the selected paragraphs." : "Would be applied to the current paragraph.";
    } else if (selection) {
      // Character commands need a selection or that option. While the hook for it is not set, the
      // option reads as unchecked and the last wording is used.
      note += "Would be applied to the current selection.";
    } else if (CommandTextHooks().FormatWithoutSelection && CommandTextHooks().FormatWithoutSelection()) {
      note += "Would be applied to the current word because the \"Format without selection\" option is checked on "
              "the \"Edit\" tab of the \"Tools | Options...\" dialog.";
    } else {
      note += "Since there is no selection in the active document, and the \"Format without selection\" option is "
              "unchecked on the \"Edit\" tab of the \"Tools | Options...\" dialog, this command has no immediate "
              "effect. New formatting would be automatically applied to any new text you type at the current "
              "location in the document.";
    }
    // The lists for paragraph and character commands share no id, so a single test picks the right
    // watch table, and the same flag later picks the matching format.
    const auto [field, mixed] = paragraph ? ParagraphWatch(Id) : CharacterWatch(Id);
    if (field >= 0) {
      if (brush) {
        const TParFormat* bp = hooks.BrushParFormat ? hooks.BrushParFormat() : nullptr;
        const TCharFormat* bc = hooks.BrushCharFormat ? hooks.BrushCharFormat() : nullptr;
        // The same FormatUnset has two meanings: in the brush it is an attribute left out, in the
        // document a selection with differing values. Hence the brush leads to ExcludedNote and
        // the document to the mixed note. A brush without the format at all counts as leaving the
        // attribute out.
        const bool unset = paragraph ? (!bp || bp->Field(field) == FormatUnset) : (!bc || bc->Field(field) == FormatUnset);
        if (unset) note += std::string("^p^p") + ExcludedNote;
      } else if (doc) {
        // Merges the formats over the selection first; without it the fields could still describe
        // an earlier selection.
        UpdateCurrentFormat(*doc);
        const std::int32_t v = paragraph ? doc->CurrentParFormat.Field(field) : doc->CurrentCharFormat.Field(field);
        if (v == FormatUnset) note += std::string("^p^p") + mixed;
      }
    }
    return note;
  }
  // The built-in check tables have no entry for 16190, so a mixed answer can only come from a
  // check plugged in for it.
  if (Id == 16190 && Commands.GetCheckState(16190) == csMixed)
    return "^p^pThe table selection contains a mix of header rows and non-header rows.";
  return {};
}

// Joins the parts in the order they are shown: name, hot key, hint, autosave note, state or
// reason, help line. The enabled test runs on every call, so the tip follows the state at that
// moment. HelpContext is an output and is 0 when there is no help page.
std::string TCommandTexts::GetCommandTip(TCommandId Id, std::int32_t& HelpContext) {
  Id = Alias(Id);
  std::string tip = "^b" + GetCommandName(Id, false, false, false) + "^d";
  if (const std::string keys = GetHotKeyText(Id); !keys.empty()) tip += "     ^b^C" + keys + "^d";
  // Cleared first because the hint may be missing or carry no number, and the caller's old value
  // would then remain.
  HelpContext = 0;
  if (std::string hint = ExtHint(Id); !hint.empty()) {
    std::size_t digits = hint.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(hint[digits - 1]))) --digits;
    // A hint may end with one separator and the help number. For "Abc#120" the digits start at 4,
    // HelpContext becomes 120, and erasing from 3 takes the separator along and leaves "Abc". A
    // hint made only of digits is emptied.
    if (digits < hint.size()) {
      const std::string number = hint.substr(digits);
      // Nine digits fit a 32-bit int; a longer number could make std::stoi throw and counts as no
      // help page.
      HelpContext = number.size() <= 9 ? std::stoi(number) : 0;
      hint.erase(digits > 0 ? digits - 1 : 0);
    }
    // In this hint '%' stands for the decimal separator of the locale. The search goes on behind
    // the inserted text, so a separator that contained '%' would not be replaced again.
    if (Id == 212200) {
      const std::string sep = LocaleDecimalSeparator();
      for (std::size_t p = 0; (p = hint.find('%', p)) != std::string::npos; p += sep.size()) hint.replace(p, 1, sep);
    }
    tip += "^p^p" + hint;
  }
  const auto& h = CommandTextHooks();
  if ((Id == 180 || Id == 220) && h.TargetIsDidoraVozo && h.TargetIsDidoraVozo()) {
    // Without the hook the interval is 0, which reads as automatic saving switched off and selects
    // the second text.
    const std::int32_t minutes = h.SafeguardMinutes ? h.SafeguardMinutes() : 0;
    if (minutes > 0) {
      tip += "^p^pThe Didora Vozo is automatically saved to file every " + std::to_string(minutes) +
             " minute(s) and on Quillora close. To change the Didora Vozo autosave interval, adjust the \"Safeguard "
             "every NN minutes\" option on the \"Load / Save\" tab of the \"Tools | Options...\" dialog.";
    } else {
      tip += "^p^pThe Didora Vozo is automatically saved to file on Quillora close. If you enable the \"Safeguard "
             "every NN minutes\" option on the \"Load / Save\" tab of the \"Tools | Options...\" dialog, Quillora "
             "would also automatically save the Didora Vozo to file at specified time interval.";
    }
  }
  // The reason text below is read from the slot this call fills, so no other enabled test may come
  // between them.
  if (Commands.IsEnabled(Id)) {
    // Asked for only when the command is enabled, so its advice to click the command is not shown
    // beside a reason why it cannot run.
    tip += StateNote(Id);
  } else if (!Commands.ToolbarCustomizationMode) {
    // In customization mode IsEnabled refuses without recording a reason, and the text would be
    // that of an earlier test; the tip then says nothing on availability.
    tip += "^p^pThis command is currently unavailable because " + Commands.GetDisabledReasonText() + ".";
  }
  if (HelpContext != 0) tip += "^p^pPress ^bF1^d for more details.";
  return tip;
}

std::string TCommandTexts::GetParamCommandText(int Kind, const TVarCommandParam& Param) {
  // Guards the index into ParamCommandFormats at the end; a Kind outside the four gives an empty
  // text.
  if (Kind < 0 || Kind > 3) return {};
  std::string shown;
  switch (Kind) {
    case phFont: shown = Param.Text; break;
    case phSize:
      // The size counts half points: 21 gives "10", the separator and "5", so "Font size (10.5
      // pt)" where the separator is a dot, while 24 gives plain "12".
      shown = std::to_string(Param.Value / 2);
      if (Param.Value % 2) shown += LocaleDecimalSeparator() + "5";
      break;
    default:
      if (Param.Value == ParamColorAuto) {
        // The automatic value reads differently by kind: as a font color it is "Auto", as a
        // highlight it means no highlight.
        shown = Kind == phFontColor ? "Auto" : "(None)";
      } else {
        shown = TColorManager::GetColorName(Param.Value);
      }
      break;
  }
  return Fill(ParamCommandFormats[Kind], shown);
}

// Goes through the categories in table order, so the result is grouped by category and not sorted
// by name. A mask of 5 selects File and Font; a mask of 0 gives an empty list.
std::vector<std::pair<std::string, TCommandId>> TCommandTexts::ListCategoryCommands(std::uint32_t Categories) {
  std::vector<std::pair<std::string, TCommandId>> list;
  for (int c = 0; c < CommandCategoryCount; ++c) {
    if (!(Categories & (1u << c))) continue;
    for (TCommandId id : CommandCategories[c].Ids) {
      // A 0 ends the row, so ids placed after it would not be listed.
      if (id == 0) break;
      // An id in several chosen categories is listed once, at its first place: 5074 stands under
      // Footnote and again under Endnote. The scan covers the whole list for each id, which suits
      // tables of this size.
      if (std::any_of(list.begin(), list.end(), [id](const auto& e) { return e.second == id; })) continue;
      // Asks quietly, so an id without a text is listed with an empty name and the caller decides
      // what to do with it. The id stored is the one from the table, even where the name came
      // through Alias.
      list.emplace_back(GetCommandName(id, false, false, true), id);
    }
  }
  return list;
}
