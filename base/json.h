// base/json.h: the JSON5 reader and the JSON writer. Values keep the order of object keys
// and the source text of numbers, so that a file can be read, changed and written back
// without disturbing what was not changed. Records are filled from objects through a table
// of fields matched by exact key; errors are values printed by name.
//
//     base::Json_Value value;
//     base::Json_Status st = base::json_parse(text, &value);
//     Fields f;
//     if (st.ok()) st = base::json_read_fields(value, {{"id", &f.id}, {"tags", &f.tags}});
//     if (!st.ok()) report(base::json_status_text(st));   // "Wrong_Type: tags[1]"
//
// Reading accepts JSON5: comments, trailing commas, single-quoted strings, identifier keys,
// hexadecimal numbers, leading and trailing decimal points, an explicit "+", Infinity and NaN,
// escaped line ends inside strings, and the JSON5 white space set. U+FEFF belongs to that set,
// so a leading UTF-8 byte-order mark is always skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

// ---- values ----

enum class Json_Kind : uint8_t { Null, Bool, Number, String, Array, Object };

struct Json_Member;

struct Json_Value {
    Json_Kind kind = Json_Kind::Null;
    bool boolean = false;
    std::string text;                  // String: the decoded text; Number: its source text
    std::vector<Json_Value> items;     // Array
    std::vector<Json_Member> members;  // Object, in the order read or added
};

struct Json_Member {
    std::string key;
    Json_Value value;
};

Json_Value json_null();
Json_Value json_bool(bool value);
Json_Value json_int(int64_t value);
Json_Value json_double(double value);           // shortest text that reads back the same
Json_Value json_number(std::string_view text);  // kept as given; the caller vouches for it
Json_Value json_string(std::string_view text);
Json_Value json_array();
Json_Value json_object();

// Appends an element or a member (even when the key is there already) and returns it.
Json_Value& json_push(Json_Value* array, Json_Value item);
Json_Value& json_add(Json_Value* object, std::string_view key, Json_Value value);

// The value of the last member named `key`; nullptr when there is none or `object` is not
// an object.
const Json_Value* json_find(const Json_Value& object, std::string_view key);

// A number's value: false for a value that is not a number, and for int64 also for a value
// that is not a whole number within range (7.5, 1e19, NaN). "1e3" and "0x10" are whole.
bool json_number_int64(const Json_Value& value, int64_t* out);
bool json_number_double(const Json_Value& value, double* out);

// ---- errors ----

enum class Json_Error : uint8_t {
    None,
    Invalid_Data,        // the text is not one well-formed JSON5 value
    Max_Depth_Exceeded,  // arrays and objects nest deeper than json_max_depth
    Wrong_Type,          // a field got a value of another type
    Duplicate_Key,       // an object names a key twice (only with refuse_duplicate_keys)
};

constexpr int json_max_depth = 128;

struct Json_Status {
    Json_Error error = Json_Error::None;
    std::string key;    // Wrong_Type, Duplicate_Key: where, as "tags[1]" or "roots[0].path"
    size_t offset = 0;  // reading errors: the byte offset where reading stopped
    bool ok() const { return error == Json_Error::None; }
};

std::string_view json_error_name(Json_Error error);
// The error's name, then ": " and the key when there is one: "Wrong_Type: id".
std::string json_status_text(const Json_Status& status);

// ---- reading ----

struct Json_Options {
    bool refuse_duplicate_keys = false;  // a key twice in one object is Duplicate_Key
    // Standard JSON only (RFC 8259), for answers from outside that must be plain JSON: no
    // comments, trailing commas, single quotes, bare keys, JSON5 numbers or escapes, no
    // control characters inside strings, and only space, tab, line feed and carriage return
    // as white space (so a byte-order mark is refused).
    bool standard = false;
    // The writer's byte escapes read back: a lone \udc80 .. \udcff is the byte 0x80 .. 0xff,
    // so that a text that was not valid UTF-8 reads back byte for byte.
    bool byte_escapes = false;
};

// Reads the whole text as one value. On failure `out` is null.
Json_Status json_parse(std::string_view text, Json_Value* out, const Json_Options& options = {});

// Where one key of an object goes. A reader function gets the member's value and may fill
// anything; the key of its failure is prefixed with the member's key.
using Json_Reader = std::function<Json_Status(const Json_Value&)>;
using Json_Target = std::variant<std::string*, int64_t*, double*, bool*,
                                 std::vector<std::string>*, std::vector<int64_t>*,
                                 Json_Value*, Json_Reader>;

struct Json_Field {
    std::string_view key;
    Json_Target target;
};

// Fills the fields from an object's members, matched by exact key, in the object's order (a
// key given twice: the last one wins). Keys without a field are skipped; a missing key leaves
// its field alone; null reads as the field's empty value ("", 0, false, an empty list), also
// for the elements of a list and for the whole object. A value of another type, or an object
// that is an array or a scalar, fails with Wrong_Type. A failure may leave fields half
// filled: read into a fresh record and keep it only on success.
Json_Status json_read_fields(const Json_Value& object, std::span<const Json_Field> fields);
Json_Status json_read_fields(const Json_Value& object, std::initializer_list<Json_Field> fields);

// Parses the text, then fills the fields: nothing is filled unless the whole text reads.
Json_Status json_read(std::string_view text, std::span<const Json_Field> fields,
                      const Json_Options& options = {});
Json_Status json_read(std::string_view text, std::initializer_list<Json_Field> fields,
                      const Json_Options& options = {});

// json_read in one pass, the values going from the text straight into the fields: the same
// status and, on success, the same fields, with none of the Json_Value's allocations. On
// failure the fields may be half filled, also by a syntax error after them: read into a fresh
// record and keep it only on success. (Duplicate keys refused: json_read itself.)
Json_Status json_read_direct(std::string_view text, std::span<const Json_Field> fields,
                             const Json_Options& options = {});
Json_Status json_read_direct(std::string_view text, std::initializer_list<Json_Field> fields,
                             const Json_Options& options = {});

// One value into one target, by the rules of json_read_fields.
Json_Status json_read_value(const Json_Value& value, const Json_Target& target);

// Each element of an array through `item` (null reads as an empty array); the key of a
// failure is prefixed with the element's index: "[2].path".
Json_Status json_read_list(const Json_Value& array, const Json_Reader& item);

// ---- writing ----

enum class Json_Number_Form : uint8_t {
    Source,          // as read; a JSON5-only form is written in plain JSON (0x10 as 16,
                     // .5 as 0.5, +1 as 1), Infinity and NaN as null
    Shortest_Double, // the shortest text that reads back as the same 64-bit float, with ".0"
                     // added to a whole number (3 as 3.0); Infinity and NaN as null
};

struct Json_Write_Options {
    int indent = 0;  // spaces per level, one member or element a line; 0: all on one line
    int level = 0;   // the level the value starts at: its inner lines are indented deeper
    Json_Number_Form numbers = Json_Number_Form::Source;
    // A byte of a text that is not valid UTF-8 is written as the lone surrogate escape
    // "\udcXX" of its value instead of U+FFFD: readers with byte escapes get the text back
    // byte for byte, and a valid text is written as without them.
    bool byte_escapes = false;
};

// Appends the value; object members in their order, empty containers as "[]" and "{}", no
// newline at the end. The output is always plain JSON.
void json_write(std::string* out, const Json_Value& value, const Json_Write_Options& options = {});
std::string json_text(const Json_Value& value, const Json_Write_Options& options = {});

// Appends the text as a JSON string: `"` and `\` escaped, \b \t \n \f \r, other controls as
// \u00xx, graphic characters as their UTF-8 bytes, everything else (format characters,
// U+2028, unassigned code points) as \uxxxx with surrogate pairs above U+FFFF; a byte that is
// not valid UTF-8 becomes U+FFFD (with `byte_escapes`, its "\udcXX" escape).
void json_quote(std::string* out, std::string_view text, bool byte_escapes = false);

}  // namespace base
