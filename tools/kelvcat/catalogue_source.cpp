// Parsing and writing the readable catalogue form: the table of fields (keyword,
// where it goes in a TreasureRecord, what values it takes), the checks that keep
// every text inside its field and its window, and the numbering of the items.
#include "catalogue_source.h"

#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvcat {

namespace {

using kelvora::TreasureRecord;

// Converts between catalogue text and treasure records, with one table of fields steering both
// directions. Reading feeds the text line by line to a parser that gathers one item at a time in a
// block; the next item line, or the end of the text, checks that block and appends its record to
// the catalogue. The first fault ends the reading, while warnings pile up beside it. Writing walks
// the same table for each record, so the keywords and their order come from one place.
constexpr size_t kNameField = sizeof(TreasureRecord::name) - 1;
// The list prints names with %-20.20s.
constexpr size_t kNameShown = 20;
// The item window and the prompt box print from column 7 inside a border at 75.
constexpr size_t kTextShown = 68;
constexpr long kMaxItems = 32767; // the count at the head of the file is 16-bit

enum class Kind { name, lines, number16, number32 };

// One keyword and the rule for its values. line_count is also how often the keyword may be given,
// so it is 1 for names and numbers. The member pointer is set for number16 rows only, and min and
// max matter only to the two number kinds.
struct Field {
    const char* keyword;
    Kind kind;
    bool required;
    int first_line;                 // lines: the first of text[8] it fills
    int line_count;                 // lines: how many it must fill
    int16_t TreasureRecord::*value; // number16
    long min;
    long max;
};

// The order of the rows is the order in which format_catalogue writes the fields, and a row's
// position is its index in Block::given. The three rows of kind lines share the array text: the
// description starts at 0, used goes to text[6] and spent to text[7], so their ranges must not
// overlap.
constexpr Field kFields[] = {
    {"name", Kind::name, true, 0, 1, nullptr, 0, 0},
    {"text", Kind::lines, true, 0, kelvora::kDescriptionLines, nullptr, 0, 0},
    {"used", Kind::lines, true, 6, 1, nullptr, 0, 0},
    {"spent", Kind::lines, true, 7, 1, nullptr, 0, 0},
    {"picture", Kind::number16, true, 0, 1, &TreasureRecord::picture, 1, 9999},
    {"uses", Kind::number16, true, 0, 1, &TreasureRecord::found_uses, 0, INT16_MAX},
    {"defence", Kind::number16, false, 0, 1, &TreasureRecord::defence_dice, INT16_MIN, INT16_MAX},
    {"strength", Kind::number16, false, 0, 1, &TreasureRecord::strength_dice, INT16_MIN, INT16_MAX},
    {"hit_points", Kind::number16, false, 0, 1, &TreasureRecord::hit_points_dice, INT16_MIN,
     INT16_MAX},
    {"hit_max", Kind::number16, false, 0, 1, &TreasureRecord::hit_max_dice, INT16_MIN, INT16_MAX},
    {"charm", Kind::number16, false, 0, 1, &TreasureRecord::charm_dice, INT16_MIN, INT16_MAX},
    {"gold", Kind::number16, false, 0, 1, &TreasureRecord::gold_dice, INT16_MIN, INT16_MAX},
    {"gems", Kind::number16, false, 0, 1, &TreasureRecord::gems_dice, INT16_MIN, INT16_MAX},
    {"experience", Kind::number16, false, 0, 1, &TreasureRecord::experience_dice, INT16_MIN,
     INT16_MAX},
    {"sale_gold", Kind::number32, false, 0, 1, nullptr, 0, INT32_MAX},
    {"sale_gems", Kind::number16, false, 0, 1, &TreasureRecord::sale_gems, 0, INT16_MAX},
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

const Field* find_field(const std::string& keyword) {
    for (const Field& field : kFields) {
        if (strcasecmp(keyword.c_str(), field.keyword) == 0) {
            return &field;
        }
    }
    return nullptr;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A whole decimal number within [min, max], or false with the reason.
bool parse_number(const std::string& text, long min, long max, long* value, std::string* why) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks and reads an empty text as 0, so both are refused by hand. For
    // "12a" it stops at the a, and the end pointer shows that the number is not the whole text.
    if (text.empty() || is_blank(text[0]) || *end != '\0' || errno == ERANGE) {
        *why = "bad number " + quoted(text);
        return false;
    }
    if (number < min || number > max) {
        *why = text + " lies outside " + std::to_string(min) + ".." + std::to_string(max);
        return false;
    }
    *value = number;
    return true;
}

// The reason a text cannot be stored or shown, empty when it can.
std::string text_fault(const std::string& text, size_t limit, const char* what) {
    for (const char c : text) {
        // Where char is signed, a CP437 byte such as 0x80 would be negative and fall below 0x20;
        // the cast lets the upper half of the character set through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return std::string("a control character in the ") + what;
        }
        if (c == '`') {
            return std::string("a back-quote in the ") + what +
                   " (it would start a colour code; the screens colour catalogue texts)";
        }
    }
    if (text.size() > limit) {
        return std::string("the ") + what + " is " + std::to_string(text.size()) +
               " characters long; " + std::to_string(limit) + " fit";
    }
    return "";
}

// The block being read: its record, the line of its header and how often each
// field has been given.
struct Block {
    // Starts out empty, so the bytes after a copied text stay zero and fields that are never given
    // keep 0.
    TreasureRecord record{};
    size_t header_line = 0;
    long number = 0;
    // Indexed like kFields. For a field of several lines the count so far also picks the slot for
    // the next one.
    int given[kFieldCount] = {};
};

// Takes the source one line at a time: line() for each in order, then finish() once. Either
// returns false at a fault, with the error filled in, and the caller must stop there. open_ tells
// whether block_ holds an item that has not yet been checked and stored.
class Parser {
  public:
    Parser(Catalogue* catalogue, std::vector<Diagnostic>* warnings, Diagnostic* error)
        : catalogue_(catalogue), warnings_(warnings), error_(error) {}

    bool line(size_t number, std::string text) {
        line_ = number;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        while (!text.empty() && is_blank(text.back())) {
            text.pop_back();
        }
        size_t start = 0;
        while (start < text.size() && is_blank(text[start])) {
            ++start;
        }
        // A '#' starts a comment only as the first character that is not blank; further along it
        // is part of the value.
        if (start == text.size() || text[start] == '#') {
            return true;
        }
        // Only the first colon separates, so a text may contain colons of its own.
        const size_t colon = text.find(':', start);
        if (colon == std::string::npos) {
            return fail("expected \"keyword: value\", found " + quoted(text.substr(start)));
        }
        std::string keyword = text.substr(start, colon - start);
        while (!keyword.empty() && is_blank(keyword.back())) {
            keyword.pop_back();
        }
        size_t value_start = colon + 1;
        while (value_start < text.size() && is_blank(text[value_start])) {
            ++value_start;
        }
        const std::string value = text.substr(value_start);
        // The item line has no row in kFields because it opens a block instead of filling a field
        // of the record.
        if (strcasecmp(keyword.c_str(), "item") == 0) {
            return item(value);
        }
        const Field* field = find_field(keyword);
        if (field == nullptr) {
            return fail("unknown field " + quoted(keyword));
        }
        if (!open_) {
            return fail(std::string("the field ") + field->keyword + " comes before any item");
        }
        return set(*field, value);
    }

    // The last item has no item line after it to close its block, so it is checked and stored
    // here.
    bool finish() {
        if (open_ && !close_block()) {
            return false;
        }
        if (catalogue_->items.empty()) {
            line_ = 0;
            return fail("no items");
        }
        return true;
    }

  private:
    bool fail(const std::string& text) {
        error_->line = line_;
        error_->text = text;
        return false;
    }

    void warn(const std::string& text) { warnings_->push_back({line_, text}); }

    bool item(const std::string& value) {
        // The block before must be closed first: this stores its record, which the numbering below
        // counts, and reports its missing fields before any fault in the new number.
        if (open_ && !close_block()) {
            return false;
        }
        long number = 0;
        std::string why;
        if (!parse_number(value, -kMaxItems, kMaxItems, &number, &why)) {
            return fail("item: " + why);
        }
        // The items stored so far give the next number: after two specials, expected is 3 and the
        // sign -1 makes the only number accepted -3.
        const long expected = static_cast<long>(catalogue_->items.size()) + 1;
        if (catalogue_->items.empty()) {
            if (number != 1 && number != -1) {
                return fail("the first item is " + value +
                            "; a catalogue begins with item 1 (or -1 for specials)");
            }
            // The first item settles the sign for the whole catalogue, so the two numberings
            // cannot be mixed.
            catalogue_->sign = number > 0 ? 1 : -1;
        } else if (number != expected * catalogue_->sign) {
            return fail("item " + value + " follows item " +
                        std::to_string((expected - 1) * catalogue_->sign) +
                        "; items are numbered in order without gaps, item n being record n");
        }
        block_ = Block{};
        block_.header_line = line_;
        block_.number = number;
        open_ = true;
        return true;
    }

    bool set(const Field& field, const std::string& value) {
        // The position in the table comes from the address, so field must refer to an element of
        // kFields itself, never to a copy.
        const size_t index = static_cast<size_t>(&field - kFields);
        int& given = block_.given[index];
        // Refusing the extra line before anything is stored keeps description lines out of the
        // slots after them, which belong to used and spent.
        if (given == field.line_count) {
            return fail(field.line_count > 1
                            ? std::string("more than ") + std::to_string(field.line_count) + " " +
                                  field.keyword + " lines"
                            : std::string(field.keyword) + " given twice");
        }
        TreasureRecord& record = block_.record;
        std::string why;
        long number = 0;
        switch (field.kind) {
        case Kind::name:
            why = text_fault(value, kNameField, "name");
            if (why.empty() && value.empty()) {
                why = "an empty name";
            }
            if (!why.empty()) {
                return fail(why);
            }
            if (value.size() > kNameShown) {
                warn("the inventory list shows only the first " + std::to_string(kNameShown) +
                     " characters of " + quoted(value));
            }
            // The length limit is one below the size of the array, so a name of full length still
            // ends in a zero byte.
            std::memcpy(record.name, value.data(), value.size());
            break;
        case Kind::lines:
            why = text_fault(value, kTextShown, "line");
            if (!why.empty()) {
                return fail(why);
            }
            // given is the number of lines stored before this one: the third text line goes to
            // text[0 + 2]. An empty value is accepted here and counts as a line, which is how a
            // description gets a blank row.
            std::memcpy(record.text[field.first_line + given], value.data(), value.size());
            break;
        case Kind::number16:
        case Kind::number32:
            if (!parse_number(value, field.min, field.max, &number, &why)) {
                return fail(std::string(field.keyword) + ": " + why);
            }
            if (field.kind == Kind::number32) {
                record.sale_gold = static_cast<int32_t>(number);
            } else {
                // The table keeps min and max of number16 rows within 16 bits, so the checked
                // value survives the cast unchanged.
                record.*field.value = static_cast<int16_t>(number);
            }
            break;
        }
        ++given;
        return true;
    }

    // Stores the record only when every required field has been given its full number of times.
    // Too many cannot occur here, since set() refuses them.
    bool close_block() {
        open_ = false;
        for (size_t i = 0; i < kFieldCount; ++i) {
            const Field& field = kFields[i];
            const int given = block_.given[i];
            if (!field.required || given == field.line_count) {
                continue;
            }
            // By now line_ is at the next item or the end of the source; the fault belongs to the
            // header of the item that lacks the field.
            line_ = block_.header_line;
            const std::string item = "item " + std::to_string(block_.number);
            if (field.line_count > 1) {
                return fail(item + " has " + std::to_string(given) + " of its " +
                            std::to_string(field.line_count) + " " + field.keyword + " lines");
            }
            return fail(item + " has no " + field.keyword);
        }
        catalogue_->items.push_back(block_.record);
        return true;
    }

    Catalogue* catalogue_;
    std::vector<Diagnostic>* warnings_;
    Diagnostic* error_;
    size_t line_ = 0;
    bool open_ = false;
    Block block_;
};

// An empty value gets no blank after the colon. The line is still written, because the parser
// counts the lines of a text and an empty one must keep its place.
void append_field(std::string* out, const char* keyword, const char* value) {
    *out += keyword;
    *out += ':';
    if (*value != '\0') {
        *out += ' ';
        *out += value;
    }
    *out += '\n';
}

} // namespace

// Starts from an empty catalogue. After a failure it still holds the items completed before the
// fault, so the result counts only when this returns true.
bool parse_catalogue(const std::string& text, Catalogue* catalogue,
                     std::vector<Diagnostic>* warnings, Diagnostic* error) {
    *catalogue = Catalogue{};
    Parser parser(catalogue, warnings, error);
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a line end runs to the end of the text; start then lands past the
        // end and the loop stops. A final line end adds no extra line.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (!parser.line(++number, text.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return parser.finish();
}

std::string format_catalogue(const Catalogue& catalogue) {
    std::string out;
    long number = 0;
    for (const TreasureRecord& record : catalogue.items) {
        ++number;
        char text[96];
        if (!out.empty()) {
            out += '\n';
        }
        // The number comes from the position and the sign, not from the record: the third record
        // of a catalogue of specials is written as -3.
        std::snprintf(text, sizeof text, "%ld", number * catalogue.sign);
        append_field(&out, "item", text);
        for (const Field& field : kFields) {
            switch (field.kind) {
            case Kind::name:
                append_field(&out, field.keyword, record.name);
                break;
            case Kind::lines:
                for (int i = 0; i < field.line_count; ++i) {
                    append_field(&out, field.keyword, record.text[field.first_line + i]);
                }
                break;
            case Kind::number16:
            case Kind::number32: {
                // The number32 row has a null member pointer, so the kind must be tested before
                // the pointer is used.
                const long value = field.kind == Kind::number32
                                       ? static_cast<long>(record.sale_gold)
                                       : static_cast<long>(record.*field.value);
                // Effects and prices left out are 0.
                if (field.required || value != 0) {
                    // A required number is written even when it is 0, since the parser refuses an
                    // item without it: an item with 0 uses must say so.
                    std::snprintf(text, sizeof text, "%ld", value);
                    append_field(&out, field.keyword, text);
                }
                break;
            }
            }
        }
    }
    return out;
}

} // namespace kelvcat
