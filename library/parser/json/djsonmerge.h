// Cloning, merging and dumping documents: the map loader combines included
// documents and macros with them, and the viewer prints the result.
#pragma once

#include <cstdint>
#include <string>

#include "djson.h"

// destination := a deep copy of source (objects and arrays copied, not shared).
void CloneJsonValue(const TJsonValue& source, TJsonValue& destination);
// A new document (the caller's) with deep copies of all items, in order.
PJson CloneJson(PJson json);
PJsonArray CloneJsonArray(PJsonArray array);

// Index of the last item (-1 when empty).
int32_t JsonHigh(PJson json);
int32_t JsonArrayHigh(PJsonArray array);

// For each item of other in order: an item of that name here merges it
// (MergeJsonValue), otherwise a deep copy is appended. other is not changed.
void MergeJson(PJson json, PJson other);
// Appends deep copies of all of other's values.
void MergeJsonArray(PJsonArray array, PJsonArray other);
// Object into object and array into array merge; anything else keeps the
// destination as it is.
void MergeJsonValue(const TJsonValue& source, TJsonValue& destination);

// The element's text when it is a string, else the default (also outside the array).
std::string JsonArrayGet(PJsonArray array, int32_t index, const std::string& defaultValue);
bool JsonArrayFind(PJsonArray array, int32_t index, std::string& text);
PJson JsonArrayGet(PJsonArray array, int32_t index, PJson defaultValue);

// The one-line form of the writer on standard output, without a line end.
void DumpJson(PJson json);
void DumpJsonArray(PJsonArray array);
