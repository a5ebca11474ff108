// platform/Result.h — CResult: how an operation that can fail says how it went: a kind (the
// enumeration's first value, zero, is success) and a text for the user or the log. Decisions read
// the kind; the text is only ever shown or written.
#pragma once
#include <string>
#include <utility>

template <typename EKind>
struct CResult {
    EKind Kind{};      // zero: it worked
    std::string Text;  // what to show or log: a failure's reason, or the success's own words

    bool Ok() const { return Kind == EKind{}; }
    static CResult Success(std::string text = std::string()) { return CResult{EKind{}, std::move(text)}; }
    static CResult Failure(EKind kind, std::string text) { return CResult{kind, std::move(text)}; }
};
