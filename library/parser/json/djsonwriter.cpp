/*
 * Serialises a JSON object or array tree into one line of text by recursing through AppendValue,
 * with spaces inside brackets and around colons: an object holding a = 1 and b = [true] becomes {
 * "a" : 1, "b" : [ true ] }.
 */
#include "djson.h"
#include "dstrnum.h"

#include <utility>

namespace {

// Declared ahead because AppendValue, defined first, calls both, and each of them calls it back
// for nested values.
void AppendArray(std::string& out, PJsonArray array);
void AppendObject(std::string& out, PJson json);

// Quotes and backslashes are escaped: the reader reads these escapes back, and
// without them one quote in a name corrupts the whole document.
void AppendText(std::string& out, std::string_view text) {
    out += '"';
    // Every other byte is copied unchanged, so the text keeps whatever encoding it already holds.
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendValue(std::string& out, const TJsonValue& value) {
    switch (value._Type) {
    case JSON_NULL:
        out += "null";
        break;
    case JSON_INT:
        out += IntToStr(value.I);
        break;
    case JSON_FLOAT:
        out += FloatToStr(float(value.F));
        break;
    case JSON_STRING:
        AppendText(out, value.S.View());
        break;
    case JSON_BOOLEAN:
        out += BooleanToString(value.B);
        break;
    case JSON_ARRAY:
        AppendArray(out, value.A);
        break;
    case JSON_OBJECT:
        AppendObject(out, value.O);
        break;
    }
}

void AppendObject(std::string& out, PJson json) {
    out += "{ ";
    // A separator goes before every item except the first, so there is no trailing comma; an empty
    // object comes out as the two braces with two spaces between them.
    bool first = true;
    for (const TJsonItem& item : std::as_const(json->FItems)) {
        if (!first)
            out += ", ";
        first = false;
        AppendText(out, item.Name.View());
        out += " : ";
        AppendValue(out, item.Value);
    }
    out += " }";
}

void AppendArray(std::string& out, PJsonArray array) {
    out += "[ ";
    bool first = true;
    for (const TJsonValue& value : std::as_const(array->FItems)) {
        if (!first)
            out += ", ";
        first = false;
        AppendValue(out, value);
    }
    out += " ]";
}

} // namespace

std::string JsonToString(PJson json) {
    std::string out;
    AppendObject(out, json);
    return out;
}

std::string JsonArrayToString(PJsonArray array) {
    std::string out;
    AppendArray(out, array);
    return out;
}

std::string BooleanToString(bool b) {
    return b ? "true" : "false";
}
