#pragma once
// A reply of the tester read as fields: split at commas with empty fields kept
// in their places (an empty remainder after the last comma is no field), field
// i counted from 0, read as a number with the lenient atof of the C locale.
// The manager, the calibration tool and the signalling driver all read the
// fields of their replies through this.

#include <talvane/Strings.h>

namespace talvane {
namespace exchange {

class ReplyFields {
public:
    ReplyFields() = default;
    explicit ReplyFields(const char* reply) { Split(reply); }

    // The fields of reply, in place of those held before.
    void Split(const char* reply);
    long long Count() const { return m_fields.GetSize(); }
    // True when the reply holds at least count fields.
    bool Holds(long long count) const { return Count() >= count; }
    // Field index as a number; false, value untouched, when the reply holds
    // no such field.
    bool Number(long long index, double& value) const;
    bool Number(long long index, float& value) const;

private:
    CStringArray m_fields;
};

}  // namespace exchange
}  // namespace talvane
