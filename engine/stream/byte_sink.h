#pragma once
// The link between the stages of a record's conversion: each stage takes the
// bytes of the record in chunks of any size and pushes its own output on.

#include <string>
#include <string_view>

namespace tervanil {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    /// The next bytes of the stream; a chunk may end anywhere, even inside a
    /// line break or a double-byte character.
    virtual void feed(std::string_view bytes) = 0;
    /// The end of the stream.
    virtual void finish() = 0;
    /// The next bytes as the first `size` of `buffer`, which the sink may take
    /// and replace with a buffer of its own for the caller to fill next: a
    /// stage that hands its chunks to another thread then copies none.
    virtual void feedBuffer(std::string& buffer, size_t size) {
        feed(std::string_view(buffer.data(), size));
    }
};

/// Collects a stream in one string: for tests and for the record buffer.
class StringSink : public ByteSink {
  public:
    void feed(std::string_view bytes) override { m_text.append(bytes); }
    void finish() override {}
    std::string& text() noexcept { return m_text; }

  private:
    std::string m_text;
};

} // namespace tervanil
