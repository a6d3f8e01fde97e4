#pragma once
// The one rule by which this system reads SGF text: a lead byte of the code
// page takes its trail byte along, everywhere; a value runs from a "[" outside
// values to the next "]" that is not taken along, and inside it "\" takes the
// next character along. `SgfByteRule` applies it a byte at a time; the readers
// of records (the rework's stages, the game reader) go by it.

#include "text/code_page.h"

#include <cstdint>

namespace tervanil {

/// What a byte is under the rule.
enum class SgfByte : std::uint8_t {
    Single,  // a character of one byte: outside values structure, a letter or a blank
    Lead,    // the first byte of a double-byte character
    Trail,   // the byte a lead byte takes along
    Escape,  // in a value, the "\" that takes the next character along
    Escaped, // in a value, the byte that "\" takes along (a lead byte's trail follows)
    Close,   // the "]" that closes a value
};

/// The rule's state between bytes: whether a trail byte or an escaped
/// character is due. Whether a value is open is the reader's to know.
class SgfByteRule {
  public:
    explicit SgfByteRule(CodePage codePage) : m_codePage(codePage) {}

    /// A byte outside values: Single, Lead or Trail.
    SgfByte outside(unsigned char byte) {
        if (m_trailPending) {
            m_trailPending = false;
            return SgfByte::Trail;
        }
        m_trailPending = isLeadByte(m_codePage, byte);
        return m_trailPending ? SgfByte::Lead : SgfByte::Single;
    }

    /// A byte of a value, after its "[".
    SgfByte inValue(unsigned char byte) {
        if (m_trailPending) {
            m_trailPending = false;
            return SgfByte::Trail;
        }
        const bool lead = isLeadByte(m_codePage, byte);
        if (m_escapePending) {
            m_escapePending = false;
            m_trailPending = lead;
            return SgfByte::Escaped;
        }
        if (byte == '\\') { // never a lead byte
            m_escapePending = true;
            return SgfByte::Escape;
        }
        if (byte == ']')
            return SgfByte::Close;
        m_trailPending = lead;
        return lead ? SgfByte::Lead : SgfByte::Single;
    }

    /// Whether the next byte is taken along: a trail byte or an escaped one.
    bool byteDue() const { return m_trailPending || m_escapePending; }
    bool trailDue() const { return m_trailPending; }
    /// Goes on between characters, with no escape due.
    void reset() { m_escapePending = m_trailPending = false; }

  private:
    CodePage m_codePage;
    bool m_escapePending = false;
    bool m_trailPending = false;
};

enum class ByteRole : std::uint8_t {
    Outside,   // a structural byte outside values: ";", "(", ")", a letter, a blank
    ValueOpen, // the "[" that opens a value
    Inside,    // any other byte of a value, its closing "]" included
    Character, // a byte of a double-byte character outside values
};

/// Reads SGF text byte by byte and tells, for each byte, whether it stands
/// outside property values.
class SgfScanner {
  public:
    explicit SgfScanner(CodePage codePage) : m_rule(codePage) {}

    ByteRole step(unsigned char byte) {
        if (m_inValue) {
            if (m_rule.inValue(byte) == SgfByte::Close)
                m_inValue = false;
            return ByteRole::Inside;
        }
        if (m_rule.outside(byte) != SgfByte::Single)
            return ByteRole::Character;
        if (byte == '[') {
            m_inValue = true;
            return ByteRole::ValueOpen;
        }
        return ByteRole::Outside;
    }

    /// What the next byte is read as: the bytes that leave the state as it is
    /// are, outside values, all but "[" and lead bytes; inside values, all but
    /// "]", "\\" and lead bytes; while a trail byte or an escaped byte is due,
    /// none.
    enum class Mode { Outside, InValue, ByteDue };
    Mode mode() const {
        if (m_rule.byteDue())
            return Mode::ByteDue;
        return m_inValue ? Mode::InValue : Mode::Outside;
    }

    /// True between characters and outside every value: a line break put here
    /// changes no value and splits no character.
    bool atOutsideBoundary() const { return !m_inValue && !m_rule.trailDue(); }

    /// Goes on after text read elsewhere that ended between characters, with
    /// no escape due: inside a value or not.
    void resume(bool inValue) {
        m_inValue = inValue;
        m_rule.reset();
    }

  private:
    SgfByteRule m_rule;
    bool m_inValue = false;
};

} // namespace tervanil
