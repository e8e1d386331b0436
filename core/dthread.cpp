/*
 * Every read and write of the flag takes the mutex, so the two threads never race on it; Done has
 * nothing to release.
 */
#include "dthread.h"

void TThreadedBoolean::Init(bool initial) {
    std::lock_guard<std::mutex> lock(FCS);
    FValue = initial;
}

void TThreadedBoolean::Done() {}

bool TThreadedBoolean::GetValue() {
    std::lock_guard<std::mutex> lock(FCS);
    return FValue;
}

void TThreadedBoolean::SetValue(bool value) {
    std::lock_guard<std::mutex> lock(FCS);
    FValue = value;
}
