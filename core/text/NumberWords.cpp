/*
 * Spells numbers and ordinals in English, German, Spanish or French and adds ordinal endings to
 * digits for more languages. NumberToWords and OrdinalToWords reduce the language id to one of the
 * four, check the range and hand over to that language's word builder; a number outside the range
 * stays in digits. English, German and French ordinals are made from the finished cardinal by
 * changing its end, so a new spelling of a cardinal must be matched in the ordinal rules. Text is
 * 8-bit Windows-1252, with accented letters as single bytes.
 */
#include "core/text/NumberWords.h"

#include <string_view>

namespace {

const char* const englishUnits[20] = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const englishTens[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                     "ninety"};
const char* const germanUnits[20] = {"null",     "eins",      "zwei",          "drei",     "vier",
                                     "f\xFCnf",  "sechs",     "sieben",        "acht",     "neun",
                                     "zehn",     "elf",       "zw\xF6lf",      "dreizehn", "vierzehn",
                                     "f\xFCnfzehn", "sechzehn", "siebzehn",    "achtzehn", "neunzehn"};
const char* const germanTens[10] = {"", "", "zwanzig", "drei\xDFig", "vierzig", "f\xFCnfzig", "sechzig", "siebzig",
                                    "achtzig", "neunzig"};
// Spanish needs thirty entries because 21 to 29 are single words; the tens table is used from 30
// on.
const char* const spanishUnits[30] = {
    "cero",       "uno",         "dos",          "tres",         "cuatro",      "cinco",
    "seis",       "siete",       "ocho",         "nueve",        "diez",        "once",
    "doce",       "trece",       "catorce",      "quince",       "diecis\xE9is", "diecisiete",
    "dieciocho",  "diecinueve",  "veinte",       "veintiuno",    "veintid\xF3s", "veintitr\xE9s",
    "veinticuatro", "veinticinco", "veintis\xE9is", "veintisiete", "veintiocho", "veintinueve"};
const char* const spanishTens[10] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta",
                                     "noventa"};
const char* const spanishHundreds[10] = {"",           "ciento",     "doscientos",   "trescientos", "cuatrocientos",
                                         "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};
const char* const frenchUnits[20] = {"z\xE9ro", "un",     "deux",     "trois",    "quatre",
                                     "cinq",    "six",    "sept",     "huit",     "neuf",
                                     "dix",     "onze",   "douze",    "treize",   "quatorze",
                                     "quinze",  "seize",  "dix-sept", "dix-huit", "dix-neuf"};

struct OrdinalPair {
  const char* cardinal;
  const char* ordinal;
};
// Matched against the end of the word, since German writes these numbers as one word. "ig" covers
// the tens: "zwanzig" becomes "zwanzigste". An ending not listed takes "te".
const OrdinalPair germanOrdinals[7] = {{"null", "nullste"}, {"eins", "erste"},   {"drei", "dritte"},
                                       {"acht", "achte"},   {"ig", "igste"},      {"hundert", "hundertste"},
                                       {"tausend", "tausendste"}};
const OrdinalPair englishOrdinals[15] = {
    {"one", "first"},       {"two", "second"},      {"three", "third"},      {"five", "fifth"},
    {"eight", "eighth"},    {"nine", "ninth"},      {"twelve", "twelfth"},   {"twenty", "twentieth"},
    {"thirty", "thirtieth"}, {"forty", "fortieth"}, {"fifty", "fiftieth"},   {"sixty", "sixtieth"},
    {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"}};

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Windows-1252 case mapping of one letter.
char upperChar(char c) {
  auto b = static_cast<unsigned char>(c);
  // Capital and small letter lie 0x20 apart. 0xF7 is the division sign, and 0xFF is left out
  // because its capital is not at 0xDF.
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return static_cast<char>(b - 0x20);
  return c;
}
char lowerChar(char c) {
  auto b = static_cast<unsigned char>(c);
  // 0xD7 is the multiplication sign; 0xDF stays out because it is already a small letter.
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<char>(b + 0x20);
  return c;
}

std::string capitalised(std::string s) {
  if (!s.empty()) s[0] = upperChar(s[0]);
  return s;
}

// English words below a thousand.
std::string englishBelowThousand(std::int32_t n) {
  // Takes 0 to 999. 342 gives "three hundred forty-two", without an "and"; an exact hundred
  // returns early, or "zero" would follow it.
  std::string s;
  if (n >= 100) {
    s = std::string(englishUnits[n / 100]) + " hundred";
    n %= 100;
    if (n == 0) return s;
  }
  std::string t;
  if (n >= 20) {
    t = englishTens[n / 10];
    if (n % 10 > 0) t += std::string("-") + englishUnits[n % 10];
  } else {
    t = englishUnits[n];
  }
  return s.empty() ? t : s + " " + t;
}

// Works through groups of three digits from the top and leaves out empty ones: 1000005 gives "one
// million five". The largest int32 has 2 billion, so each group value stays below 1000.
std::string englishWords(std::int32_t n) {
  if (n == 0) return englishUnits[0];
  std::string out;
  auto group = [&](std::int32_t value, const char* name) {
    if (!out.empty()) out += ' ';
    out += englishBelowThousand(value);
    if (*name) out += std::string(" ") + name;
  };
  if (n >= 1000000000) {
    group(n / 1000000000, "billion");
    n %= 1000000000;
  }
  if (n >= 1000000) {
    group(n / 1000000, "million");
    n %= 1000000;
  }
  if (n >= 1000) {
    group(n / 1000, "thousand");
    n %= 1000;
  }
  if (n > 0) group(n, "");
  return out;
}

// German units inside a compound lose the final "s" of "eins" (einundzwanzig, eintausend).
std::string germanCompoundUnit(std::int32_t n) { return n == 1 ? "ein" : germanUnits[n]; }

std::string germanTwoDigits(std::int32_t n) {
  // Units come before the tens: 21 is "ein" + "und" + "zwanzig". Only 0 to 99 is valid, as the
  // tens are looked up by n / 10.
  if (n <= 19) return germanUnits[n];
  std::string s = germanTens[n / 10];
  if (n % 10 > 0) s = germanCompoundUnit(n % 10) + "und" + s;
  return s;
}

std::string germanWords(std::int32_t n) {
  if (n == 0) return germanUnits[0];
  // Builds the word from its end: for 1234 first "vierunddreißig", then "zweihundert" in front of
  // it, then "eintausend".
  std::string r = n % 100 > 0 ? germanTwoDigits(n % 100) : std::string();
  const std::int32_t h = n / 100;
  if (h % 10 > 0) {
    r = "hundert" + r;
    // A plain hundred has no "ein", but one after thousands has: 100 is "hundert", while 1100 has
    // h = 11 and becomes "eintausendeinhundert".
    if (h > 1) r = germanCompoundUnit(h % 10) + r;
  }
  const std::int32_t k = h / 10;
  if (k > 0) {
    const std::string thousands = k % 100 == 1 && k < 100 ? std::string("ein") : germanTwoDigits(k);
    r = thousands + "tausend" + r;
  }
  return r;
}

// Spanish words below a hundred; Apocope shortens a final "uno" before a noun (veintiún mil).
std::string spanishTwoDigits(std::int32_t n, bool apocope) {
  std::string s;
  if (n <= 29) {
    s = spanishUnits[n];
  } else {
    s = spanishTens[n / 10];
    if (n % 10 > 0) s += std::string(" y ") + spanishUnits[n % 10];
  }
  if (apocope) {
    // Dropping the "o" would leave "veintiun" without its accent, so 21 has its own spelling; 31
    // becomes "treinta y un".
    if (n == 21) return "veinti\xFAn";
    if (endsWith(s, "uno")) s.pop_back();
  }
  return s;
}

std::string spanishWords(std::int32_t n) {
  if (n == 0) return spanishUnits[0];
  std::string r = n % 100 > 0 ? spanishTwoDigits(n % 100, false) : std::string();
  const std::int32_t h = n / 100;
  if (h % 10 > 0) {
    if (!r.empty()) r = " " + r;
    // A hundred alone is "cien"; with more after it "ciento".
    r = (h % 10 == 1 && r.empty() ? std::string("cien") : std::string(spanishHundreds[h % 10])) + r;
  }
  const std::int32_t k = h / 10;
  if (k > 0) {
    if (!r.empty()) r = " " + r;
    r = "mil" + r;
    if (k > 1) r = spanishTwoDigits(k, true) + " " + r;
  }
  return r;
}

// French words below a thousand. Final: nothing follows in the number, so
// "cents" and "quatre-vingts" take their plural s.
std::string frenchBelowThousand(std::int32_t n, bool final) {
  std::string s;
  if (n >= 200) {
    s = std::string(frenchUnits[n / 100]) + " cent";
    // 200 is "deux cents", but the hundreds in 201 and 200000 keep "cent".
    if (n % 100 == 0 && final) s += 's';
  } else if (n >= 100) {
    s = "cent";
  }
  n %= 100;
  if (!s.empty() && n == 0) return s;
  std::string t;
  if (n >= 20) {
    std::int32_t u = n % 10;
    switch (n / 10) {
      case 2: t = "vingt"; break;
      case 3: t = "trente"; break;
      case 4: t = "quarante"; break;
      case 5: t = "cinquante"; break;
      case 6:
      case 7:
        t = "soixante";
        // 70 to 79 count on from sixty: 71 has u = 11 and gives "soixante et onze".
        u = n - 60;
        break;
      default:
        t = "quatre-vingt";
        if (n == 80) {
          if (final) t += 's';
        } else {
          // 80 to 99 count on from eighty, so 91 is "quatre-vingt-onze". With u cleared, the line
          // after the switch adds nothing and 81 gets no "et".
          t += std::string("-") + frenchUnits[n - 80];
        }
        u = 0;
        break;
    }
    if (u > 0) t += std::string(u == 1 || u == 11 ? " et " : "-") + frenchUnits[u];
  } else {
    t = frenchUnits[n];
  }
  return s.empty() ? t : s + " " + t;
}

std::string frenchWords(std::int32_t n) {
  if (n == 0) return frenchUnits[0];
  std::string out;
  if (n >= 1000) {
    const std::int32_t k = n / 1000;
    // One thousand is "mille" alone. The thousands are not final in the number, so 80000 gives
    // "quatre-vingt mille".
    out = k == 1 ? std::string("mille") : frenchBelowThousand(k, false) + " mille";
    n %= 1000;
  }
  if (n > 0) {
    if (!out.empty()) out += ' ';
    out += frenchBelowThousand(n, true);
  }
  return out;
}

bool inRange(std::int32_t n, std::int32_t lang) {
  if (n < 0) return false;
  // The limits come from the builders: German and Spanish spell the thousands with a two-digit
  // function whose table of tens has ten entries, so 100000 would read past its end; French uses a
  // function for three digits. English can spell every non-negative int32.
  switch (lang) {
    case LangGerman:
    case LangSpanish: return n <= 99999;
    case LangFrench: return n <= 999999;
    default: return true;
  }
}

std::int32_t wordsLanguage(std::int32_t lang) {
  // Drops the sublanguage, so 0x0C07 is treated as 7. A language without words of its own falls
  // back to English.
  lang &= 0x3FF;
  return lang == LangGerman || lang == LangSpanish || lang == LangFrench ? lang : LangEnglish;
}

}  // namespace

std::string OrdinalSuffix(std::int32_t N, std::int32_t Lang) {
  std::string s = std::to_string(N);
  const std::int32_t m100 = N % 100, m10 = N % 10;
  switch (Lang & 0x3FF) {
    case LangCatalan:
      // Catalan looks at the whole number, so 21 takes the general ending and not that of 1.
      switch (N) {
        case 1: return s + ".";
        case 2: return s + "n";
        case 3: return s + "r";
        case 4: return s + "t";
        case 14: return s + "\xE8h";
        default: return s + "\xE8";
      }
    case LangCzech:
    case LangGerman:
    case LangFinnish:
    case LangNorwegian: return s + ".";
    case LangDanish:
      switch (m100) {
        case 0: return s + "ende";
        case 1: return s + "ste";
        case 2: return s + "nden";
        case 3: return s + "dje";
        case 4: return s + "rde";
        case 5: case 6: case 11: case 12: case 30: return s + "te";
        default: return s + "nde";
      }
    case LangSpanish:
    case LangItalian:
    case LangPortuguese: return s + "\xBA";
    case LangFrench: return s + (N == 1 ? "er" : "e");
    case LangDutch: return s + "e";
    case LangSwedish: return s + ((m100 != 11 && m100 != 12 && (m10 == 1 || m10 == 2)) ? ":a" : ":e");
    default:
      // 11 to 13 are taken out before the last digit counts: 111th, but 121st.
      if (m100 >= 11 && m100 <= 13) return s + "th";
      switch (m10) {
        case 1: return s + "st";
        case 2: return s + "nd";
        case 3: return s + "rd";
        default: return s + "th";
      }
  }
}

std::string NumberToWords(std::int32_t N, std::int32_t Lang) {
  const std::int32_t lang = wordsLanguage(Lang);
  if (!inRange(N, lang)) return std::to_string(N);
  switch (lang) {
    case LangGerman: return capitalised(germanWords(N));
    case LangSpanish: return capitalised(spanishWords(N));
    case LangFrench: return capitalised(frenchWords(N));
    default: return capitalised(englishWords(N));
  }
}

std::string OrdinalToWords(std::int32_t N, std::int32_t Lang) {
  const std::int32_t lang = wordsLanguage(Lang);
  // Passes the reduced language, so a negative N gets the English suffix when the language has no
  // words here: -5 becomes "-5th".
  if (!inRange(N, lang)) return OrdinalSuffix(N, lang);
  switch (lang) {
    case LangGerman: {
      std::string c = NumberToWords(N, LangGerman);
      // The table is in small letters and "Drei" can be the whole word, so the capital is undone
      // before matching and restored at the end: 3 goes from "Drei" to "drei" to "dritte" to
      // "Dritte".
      c[0] = lowerChar(c[0]);
      bool matched = false;
      for (const auto& pair : germanOrdinals) {
        if (endsWith(c, pair.cardinal)) {
          c.resize(c.size() - std::string_view(pair.cardinal).size());
          c += pair.ordinal;
          matched = true;
          break;
        }
      }
      if (!matched) c += "te";
      return capitalised(c);
    }
    case LangSpanish: return NumberToWords(N, LangSpanish);
    case LangFrench: {
      if (N == 0) return capitalised(frenchUnits[0]);
      if (N == 1) return "Premier";
      std::string c = NumberToWords(N, LangFrench);
      // The plural s of "cents" and "quatre-vingts" does not carry into the ordinal.
      if (endsWith(c, "cents") || endsWith(c, "vingts")) c.pop_back();
      // The ending changes before "ième": quatre loses its "e", neuf turns "f" into "v", and cinq
      // gains a "u", as in "Quatrième", "Neuvième" and "Cinquième".
      if (endsWith(c, "e")) {
        c.pop_back();
      } else if (endsWith(c, "f")) {
        c.back() = 'v';
      } else if (endsWith(c, "q")) {
        c += 'u';
      }
      return capitalised(c + "i\xE8me");
    }
    default: {
      std::string c = NumberToWords(N, LangEnglish);
      // Goes back over letters, bytes above 64, and stops at a space or hyphen. 21 is
      // "Twenty-one": the last word "one" is replaced, giving "Twenty-first".
      size_t start = c.size();
      while (start > 0 && static_cast<unsigned char>(c[start - 1]) > 64) --start;
      std::string last = c.substr(start);
      if (!last.empty()) last[0] = lowerChar(last[0]);
      bool matched = false;
      for (const auto& pair : englishOrdinals) {
        if (last == pair.cardinal) {
          c.resize(start);
          c += pair.ordinal;
          matched = true;
          break;
        }
      }
      if (!matched) c += "th";
      return capitalised(c);
    }
  }
}
