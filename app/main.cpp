// tervanil [--choose-folder] [DIR]: the window that turns the SGF records of a folder, DIR or
// the current one, into web pages.

#include "Unit1.h"
#include "application.h"
#include "tervanil/exceptions.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

void showStartupFailure(std::string_view message) {
    createExceptionBox(nullptr, message)->exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // The arguments are the program's own: Qt sees only the program's name.
    char programName[] = "tervanil";
    int argumentCount = 1;
    char* arguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};
    QApplication application(argumentCount, arguments);
    installFontSubstitutions();
    try {
        if (!enterFolderFromArguments(
                std::vector<std::string>(argv + std::min(argc, 1), argv + argc)))
            return 0;
        auto window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->show();
        QApplication::exec();
        Form1 = nullptr;
    } catch (const tervanil::Exception& e) {
        Form1 = nullptr;
        showStartupFailure(e.message());
    } catch (const std::exception& e) {
        Form1 = nullptr;
        showStartupFailure(e.what());
    }
    return 0;
}
