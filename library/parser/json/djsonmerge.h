// Cloning, merging and dumping documents: the map loader combines included
// documents and macros with them, and the viewer prints the result. The member
// operations (TJson::Clone, TJson::Merge, TJsonArray::Get(index, text), ...) are
// declared with the documents and defined with these.
#pragma once

#include "djson.h"

// destination := a deep copy of source; nested objects and arrays are copied
// into documents of their own (freed by the document the value is put in).
void CloneJsonValue(const TJsonValue& source, TJsonValue& destination);
// Object into object and array into array merge; anything else keeps the
// destination as it is.
void MergeJsonValue(const TJsonValue& source, TJsonValue& destination);

// The writer's one-line form on standard output, without a line end.
void DumpJson(PJson json);
void DumpJsonArray(PJsonArray array);
