/*
 * Shared helpers for the program's start and its window: entering the work folder named by the
 * arguments or picked in a folder dialog, substituting local fonts for the layout's Japanese
 * faces, and building the exception box. enterFolderFromArguments picks the case, then
 * chooseWorkFolder and enterWorkFolder do the work; failures throw tervanil::Exception for the
 * caller to show in that box.
 */
#include "application.h"

#include "tervanil/exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>

#include <filesystem>
#include <system_error>

void enterWorkFolder(const std::string& folder) {
    std::error_code error;
    // The error_code overload reports failure here instead of throwing, so the message can name
    // the folder.
    std::filesystem::current_path(folder, error);
    if (error)
        throw tervanil::Exception("フォルダ " + folder + " に移れません (" + error.message() + ")");
}

std::optional<std::string> chooseWorkFolder() {
    QFileDialog dialog(nullptr, QStringLiteral("SGF 棋譜のフォルダを選んでください"),
                       QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // encodeName gives the local file-name bytes that current_path takes.
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

bool enterFolderFromArguments(const std::vector<std::string>& arguments) {
    const bool choose = !arguments.empty() && arguments.front() == chooseFolderArgument;
    // E.g. {"--choose-folder", "games"} gives 1 folder and enters games; {"a", "b"} gives 2 and
    // throws; {"--x"} gives 1 but starts with "--" and throws.
    const size_t folders = arguments.size() - (choose ? 1 : 0);
    if (folders > 1 || (folders == 1 && arguments.back().starts_with("--")))
        throw tervanil::Exception("Usage: tervanil [--choose-folder] [DIR]");
    if (folders == 1) {
        enterWorkFolder(arguments.back());
        return true;
    }
    if (!choose)
        return true;
    const std::optional<std::string> folder = chooseWorkFolder();
    // Only a cancelled dialog returns false; main then exits with 0.
    if (!folder)
        return false;
    enterWorkFolder(*folder);
    return true;
}

void installFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"),
                               {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
                                QStringLiteral("IPAPMincho"), QStringLiteral("serif")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("sans-serif")});
}

QString exceptionBoxText(std::string_view message) {
    // The "." is added even when the message already ends with one.
    return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())) +
           QLatin1Char('.');
}

std::unique_ptr<QMessageBox> createExceptionBox(QWidget* parent, std::string_view message) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Critical, QApplication::applicationDisplayName(),
                                      exceptionBoxText(message), QMessageBox::Ok, parent);
    // File names inside a message are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    // Application-modal, so every window is blocked while the box is open, not only `parent`.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}
