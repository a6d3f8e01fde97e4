#pragma once
// What the program entry and the window share: the application title, the
// folder to work in, the font faces that stand in for the Japanese system's,
// and the exception box.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

/// The application title; the window caption is a blank followed by it.
inline const QString applicationTitle = QStringLiteral("Tervanil ( for Orbanel & Quillamy )");

/// Makes `folder` the current directory, as if the program had been started
/// there. Throws tervanil::Exception, naming the folder and the reason, when
/// it cannot be entered.
void enterWorkFolder(const std::string& folder);

/// The argument the desktop entry gives: with no DIR beside it, the folder is
/// asked for; a start from a terminal without arguments works where it is.
inline constexpr std::string_view chooseFolderArgument = "--choose-folder";

/// A folder the user chooses in the standard folder dialog; nothing when the
/// dialog is cancelled.
std::optional<std::string> chooseWorkFolder();

/// Enters the folder that the program's arguments (after its name) give:
/// [--choose-folder] [DIR]. DIR is entered; without it, --choose-folder asks
/// for one, and no argument leaves the current folder. False when the user
/// cancelled the choice. Throws tervanil::Exception for other arguments, and
/// where the folder cannot be entered.
bool enterFolderFromArguments(const std::vector<std::string>& arguments);

/// Maps the Japanese system's faces named in the window's layout to faces of
/// the same kind (Mincho, proportional Gothic) found on this system.
void installFontSubstitutions();

/// The exception box's text: the message, then "." in any case.
QString exceptionBoxText(std::string_view message);

/// A modal critical box with one OK button, captioned with the application's
/// title at this moment, showing `message` (UTF-8 bytes) followed by ".".
std::unique_ptr<QMessageBox> createExceptionBox(QWidget* parent, std::string_view message);
