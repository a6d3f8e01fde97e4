/*
 * Builds the messages of the library's exceptions around the file names involved, and turns a
 * stored error number into the system's text through reason. Each message is fixed text in
 * Japanese, with the name inserted.
 */
#include "tervanil/exceptions.h"

#include <cstring>

namespace tervanil {
namespace {

// Reserves the full length first, so the parts are joined with one allocation.
std::string withName(std::string_view before, std::string_view name, std::string_view after) {
    std::string message;
    message.reserve(before.size() + name.size() + after.size());
    message.append(before).append(name).append(after);
    return message;
}

} // namespace

std::string Exception::reason() const {
    // With no error number recorded, the reason is empty, and printFailure then prints no second
    // line.
    if (m_error == 0)
        return {};
    char buffer[256];
    // The GNU strerror_r, which may answer with a text of its own.
    return ::strerror_r(m_error, buffer, sizeof buffer);
}

EFOpenError::EFOpenError(std::string_view fileName, int error)
    : EStreamError(withName("ﾌｧｲﾙ ", fileName, " は開けません"), fileName, error) {}

EFCreateError::EFCreateError(std::string_view fileName, int error)
    : EStreamError(withName("ﾌｧｲﾙ ", fileName, " を作成できません"), fileName, error) {}

EWriteError::EWriteError(std::string_view fileName, int error)
    : EFilerError("ｽﾄﾘｰﾑへの書き込みｴﾗｰ", fileName, error) {}

// Both files are named in the order given, followed by the page they both map to.
EPageNameClash::EPageNameClash(std::string_view first, std::string_view second,
                               std::string_view page)
    : Exception(withName("ﾌｧｲﾙ ", first, " と ")
                    .append(second)
                    .append(" のﾍﾟｰｼﾞはどちらも ")
                    .append(page)
                    .append(" です")) {}

EInvalidOperation::EInvalidOperation() : Exception("文字列の大きさが ﾒﾓ の制限を越えました") {}

} // namespace tervanil
