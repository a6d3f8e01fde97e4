// The main window driven through its controls, as a user drives it: each test
// builds TForm1 in a scratch directory of its own and clicks, types and reads
// the controls by their names.

#include "Unit1.h"
#include "application.h"
#include "tervanil/exceptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

// A short game record that every record file the tests create is given.
const char* const record = "(;GM[1]FF[4]SZ[9]\n;B[ee];W[gc];B[cg])\n";

// The six options that only the second applet uses, in the order the window
// enables and disables them.
const char* const interactionOptions[] = {"RadioButton5", "RadioButton4", "Label2",
                                          "CheckBox4",    "CheckBox3",    "CheckBox1"};

// Finds a child by object name and type. qFatal ends the whole run, so a renamed or retyped
// control shows as an abort naming it rather than as a null dereference in the test.
template <class Control> Control* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("the window has no %s named %s", Control::staticMetaObject.className(), name);
    return found;
}

// On a failed open it returns a marker naming the path, so startsWith and contains checks fail and
// QVERIFY2 prints which file was absent.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the window showed in its exception box, taken when the box came up.
struct ShownBox {
    // Every field is taken inside the presenter, while the box is up, so the tests see the window
    // as the user would behind the box.
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality;
    // Whether any override cursor was set at that moment, so a box shown under the wait cursor is
    // caught.
    bool waitCursorSet;
    QString status;
    // Whether the window was still visible, which tells a close that waited for the box from one
    // that came first.
    bool windowShown;
};

// A window built in a fresh current directory that holds `records`; the
// previous current directory comes back when it ends. Exception boxes are
// recorded, never run, so nothing blocks.
class WindowInFolder {
  public:
    // The records are written, and the folder made current, before TForm1 is built, because the
    // window counts the record files when it starts.
    explicit WindowInFolder(const QStringList& records) : m_previous(QDir::currentPath()) {
        for (const QString& name : records)
            if (!writeFile(m_folder.filePath(name), record))
                qFatal("cannot write %s", qPrintable(name));
        QDir::setCurrent(m_folder.path());
        m_window = std::make_unique<TForm1>();
        // The presenter replaces showing the box: it only copies what the box and window show, so
        // no modal loop runs and nothing waits for a click.
        m_window->setExceptionPresenter([this](QMessageBox& box) {
            m_boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                               box.windowModality(), QApplication::overrideCursor() != nullptr,
                               control<QLabel>(*m_window, "Label1")->text(),
                               m_window->isVisible()});
        });
    }
    // The window goes first, while its folder is still the current directory; the previous
    // directory comes back only afterwards.
    ~WindowInFolder() {
        m_window.reset();
        QDir::setCurrent(m_previous);
    }
    // Copying is refused because the presenter lambda holds `this`; a copy would leave it pointing
    // at the original.
    WindowInFolder(const WindowInFolder&) = delete;
    WindowInFolder& operator=(const WindowInFolder&) = delete;

    TForm1& window() { return *m_window; }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    const std::vector<ShownBox>& boxes() const { return m_boxes; }

    // The tests QVERIFY the result, so clicks and grabs are only sent to a window that is really
    // on screen.
    bool show() {
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // A click where a user clicks a check or radio button: on its indicator.
    void click(const char* name) {
        // Push buttons are clicked at their centre. Check and radio buttons are clicked at x = 6
        // on the vertical centre, over the indicator at their left edge, so the click does not
        // rely on the caption's area being clickable.
        auto* button = control<QAbstractButton>(*m_window, name);
        QPoint where = button->rect().center();
        if (qobject_cast<QPushButton*>(button) == nullptr)
            where.setX(6);
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
    }

    void type(const char* name, const QString& text) {
        // The old text is selected and removed with a real Delete key, so the edit's key handling
        // runs, before the new text goes in.
        auto* edit = control<QLineEdit>(*m_window, name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // As a paste: key clicks carry only ASCII.
        edit->insert(text);
    }

    QString text(const char* name) const { return control<QLineEdit>(*m_window, name)->text(); }
    QString status() const { return control<QLabel>(*m_window, "Label1")->text(); }
    // Works for check and radio buttons alike through QAbstractButton.
    bool checked(const char* name) const {
        return control<QAbstractButton>(*m_window, name)->isChecked();
    }
    bool enabled(const char* name) const { return control<QWidget>(*m_window, name)->isEnabled(); }

    // "1" for an enabled and "0" for a disabled interaction option, in order.
    QString interactionOptionStates() const {
        // Example: "000010" is the fifth name, CheckBox3, enabled and the other five disabled.
        QString states;
        for (const char* name : interactionOptions)
            states += enabled(name) ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }

  private:
    // Declared first so it is destroyed last, after the window that works inside it.
    QTemporaryDir m_folder;
    QString m_previous;
    std::unique_ptr<TForm1> m_window;
    // Filled by the presenter in the order the boxes came up.
    std::vector<ShownBox> m_boxes;
};

// Records Label1's text and whether the wait cursor is set each time Label1
// is painted.
class PaintWatcher : public QObject {
  public:
    // One entry per paint of a watched label: its text then, and whether the wait cursor was set.
    std::vector<std::pair<QString, bool>> paints;

  protected:
    // Returns false so the paint still happens; the filter only watches.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched))
                paints.emplace_back(label->text(),
                                    QApplication::overrideCursor() != nullptr &&
                                        QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        return false;
    }
};

// True only when the topmost override cursor is the wait cursor, not just any override.
bool waitCursorSet() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Holds a window's run at its start, on the run's thread, until released from
// the window's thread; gives up after ten seconds so that a window that never
// comes back to its event loop fails the test instead of hanging it.
class RunHold {
  public:
    // The semaphore starts with no resources, so the hook blocks the run until release() or 10000
    // ms pass; a timeout is kept so the test can fail on it.
    explicit RunHold(TForm1& window) {
        window.setRunStartHook([this] { m_timedOut = !m_gate.tryAcquire(1, 10000); });
    }
    // Called from the window's thread; a single release lets exactly one held run go on.
    void release() { m_gate.release(); }
    // Read once the run has ended.
    bool timedOut() const { return m_timedOut; }

  private:
    QSemaphore m_gate;
    // Written on the run's thread and read only after the run has ended, as timedOut's comment
    // requires.
    bool m_timedOut = false;
};

// Releases a held run at the first paint of `widget` after arm(), and keeps
// what the window showed then.
class ReleaseOnPaint : public QObject {
  public:
    // Filters the given widget's events; `status` is read at the moment of the paint.
    ReleaseOnPaint(QWidget& widget, RunHold& hold, const QLabel& status)
        : m_hold(hold), m_status(status) {
        widget.installEventFilter(this);
    }
    // Until armed, paints are ignored, so paints from before the inputs of a test cannot release
    // the run.
    void arm() { m_armed = true; }
    bool painted = false;
    QString statusAtPaint;
    bool waitCursorAtPaint = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the first paint after arm() counts; it records the status and cursor and then lets
        // the run go on, so a paint that never comes leaves RunHold to time out.
        if (m_armed && !painted && event->type() == QEvent::Paint) {
            painted = true;
            statusAtPaint = m_status.text();
            waitCursorAtPaint = waitCursorSet();
            m_hold.release();
        }
        // Returns false so the widget still paints.
        return false;
    }

  private:
    RunHold& m_hold;
    const QLabel& m_status;
    bool m_armed = false;
};

// The colour a control's caption is drawn in: its darkest pixel right of the
// indicator, where the glyphs' stems are fully inked.
QColor captionInk(QWidget& widget) {
    // The control draws itself into an image; no screen capture is needed.
    const QImage image = widget.grab().toImage();
    // Starts at white so that any darker pixel replaces it.
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 20; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = image.pixelColor(x, y);
    return darkest;
}

} // namespace

// Each private slot is a test Qt Test runs in order; a slot ending in _data supplies the rows its
// namesake is run with.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before every test, so all windows are built with the substituted faces that
    // captionsFitTheirControls checks.
    void initTestCase() { installFontSubstitutions(); }

    void startState_data();
    void startState();
    void choices_data();
    void choices();
    void disablingKeepsValues();
    void runWritesPagesWithTheDefaults();
    void runTakesTheControlsValues();
    void viewerBoxAddsTheBoardToThePages();
    void enterStartsTheRunOnlyOnTheButton();
    void failedRunLeavesTheWindowUsable();
    void inputDuringRunIsDropped();
    void closeDuringRunWaitsForItsEnd_data();
    void closeDuringRunWaitsForItsEnd();
    void optionsOfTheNextRun_data();
    void optionsOfTheNextRun();
    void captionColours_data();
    void captionColours();
    void workFolder_data();
    void workFolder();
    void folderFromArguments_data();
    void folderFromArguments();
    void pageNameClashIsShownBeforeAnyPage();
    void exceptionBox_data();
    void exceptionBox();
    void captionsFitTheirControls();
    void tabOrder_data();
    void tabOrder();
};

// Only names ending in .sgf count, in any case: "a.sgf" and "B.SGF" make two, "notes.txt" none,
// and the start button is enabled only when at least one was found.
void WindowTest::startState_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("startEnabled");

    QTest::newRow("no records") << QStringList{"notes.txt"} << "SGF Count = 0" << false;
    QTest::newRow("records") << QStringList{"a.sgf", "B.SGF", "notes.txt"} << "SGF Count = 2"
                             << true;
}

void WindowTest::startState() {
    QFETCH(QStringList, records);
    QFETCH(QString, status);
    QFETCH(bool, startEnabled);

    // The status is read right after construction, with no show or click in between, so the count
    // is made as the window starts.
    WindowInFolder folder(records);
    TForm1& window = folder.window();
    QCOMPARE(folder.status(), status);
    QCOMPARE(folder.enabled("Button1"), startEnabled);
    QCOMPARE(window.windowTitle(), QStringLiteral(" Tervanil ( for Orbanel & Quillamy )"));
    QCOMPARE(QApplication::applicationDisplayName(),
             QStringLiteral("Tervanil ( for Orbanel & Quillamy )"));
    // Position and size are fixed values, so these tests will break if the stored geometry
    // changes.
    QCOMPARE(window.pos(), QPoint(192, 110));
    QCOMPARE(window.size(), QSize(599, 464));

    for (const char* memo : {"Memo1", "Memo2"}) {
        QVERIFY(control<QPlainTextEdit>(window, memo)->toPlainText().isEmpty());
        QVERIFY(control<QPlainTextEdit>(window, memo)->isHidden());
    }

    // The stored start values, untouched by any handler.
    QCOMPARE(folder.interactionOptionStates(), QStringLiteral("000000"));
    QVERIFY(control<QWidget>(window, "Panel4")->isHidden());
    // The first applet is chosen at the start, so its class is the one a run would use.
    QCOMPARE(window.appletClass(), std::string("Orbanel.Orbanel.class"));
    QCOMPARE(folder.text("Edit4"), QStringLiteral("575"));
    QCOMPARE(folder.text("Edit5"), QStringLiteral("454"));
    QCOMPARE(folder.text("Edit6"), QStringLiteral("Orbanel"));
    // The start values of every check and radio button; the radio buttons come in groups where one
    // is set and the others are clear.
    for (const char* set :
         {"RadioButton1", "RadioButton3", "RadioButton4", "CheckBox3", "CheckBox4", "CheckBox6"})
        QVERIFY2(folder.checked(set), set);
    for (const char* clear :
         {"RadioButton2", "RadioButton6", "RadioButton5", "CheckBox5", "CheckBox1"})
        QVERIFY2(!folder.checked(clear), clear);
}

// A step is the name of a button to click or "EditN=text" for text to type.
void WindowTest::choices_data() {
    // Each row lists steps and what the three edits, the applet class, the language panel and the
    // six interaction options must show afterwards.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("codebase");
    QTest::addColumn<QString>("appletClass");
    QTest::addColumn<bool>("languageShown");
    QTest::addColumn<QString>("optionStates");

    const QString ob = "Orbanel.Orbanel.class";
    const QString qm = "Quillamy.Quillamy.class";
    const QString qmJpn = "Quillamy.QuillamyJpn.class";
    const QStringList typed{"Edit4=640", "Edit5=480", "Edit6=mine"};

    // Choosing the second applet fills in its own size and codebase and enables all six of its
    // options.
    QTest::newRow("second applet") << QStringList{"RadioButton2"} << "399"
                                   << "492"
                                   << "Dunmeris" << qm << true << "111111";
    QTest::newRow("first applet again") << QStringList{"RadioButton2", "RadioButton1"} << "575"
                                        << "454"
                                        << "Orbanel" << ob << false << "000000";
    // Clicking the applet that is already chosen rewrites nothing, so the typed values stay.
    QTest::newRow("chosen first applet clicked keeps typed values")
        << typed + QStringList{"RadioButton1"} << "640"
        << "480"
        << "mine" << ob << false << "000000";
    QTest::newRow("chosen second applet clicked keeps typed values")
        << QStringList{"RadioButton2"} + typed + QStringList{"RadioButton2"} << "640"
        << "480"
        << "mine" << qm << true << "111111";
    // Clicking English while it is already chosen leaves the typed height.
    QTest::newRow("chosen language clicked keeps typed height")
        << QStringList{"RadioButton2", "Edit5=480", "RadioButton3"} << "399"
        << "480"
        << "Dunmeris" << qm << true << "111111";
    // A switch to the other applet overwrites whatever was typed with that applet's own values, in
    // both directions.
    QTest::newRow("second, first, second overwrites typed values")
        << QStringList{"RadioButton2"} + typed + QStringList{"RadioButton1"} + typed +
               QStringList{"RadioButton2"}
        << "399"
        << "492"
        << "Dunmeris" << qm << true << "111111";
    // Japanese changes only the height, to 545, and the class; the typed width and codebase stay.
    QTest::newRow("Japanese rewrites height and class only")
        << QStringList{"RadioButton2"} + typed + QStringList{"RadioButton6"} << "640"
        << "545"
        << "mine" << qmJpn << true << "111111";
    QTest::newRow("English again")
        << QStringList{"RadioButton2", "RadioButton6", "Edit5=480", "RadioButton3"} << "399"
        << "492"
        << "Dunmeris" << qm << true << "111111";
    // With the first applet chosen the language panel is hidden, but the Japanese choice is kept.
    QTest::newRow("language survives while hidden")
        << QStringList{"RadioButton2", "RadioButton6", "RadioButton1"} << "575"
        << "454"
        << "Orbanel" << ob << false << "000000";
    // Back on the second applet, the kept Japanese choice sets its height and class again.
    QTest::newRow("language applies again with the second applet")
        << QStringList{"RadioButton2", "RadioButton6", "RadioButton1", "RadioButton2"} << "399"
        << "545"
        << "Dunmeris" << qmJpn << true << "111111";
    // Clearing CheckBox3 disables the other five options; it stays enabled itself, the fifth "1"
    // in "000010".
    QTest::newRow("clickable cleared") << QStringList{"RadioButton2", "CheckBox3"} << "399"
                                       << "492"
                                       << "Dunmeris" << qm << true << "000010";
    QTest::newRow("clickable cleared, first applet")
        << QStringList{"RadioButton2", "CheckBox3", "RadioButton1"} << "575"
        << "454"
        << "Orbanel" << ob << false << "000000";
    // Choosing the second applet enables all six even though CheckBox3 is clear.
    QTest::newRow("second applet enables all though clickable is clear")
        << QStringList{"RadioButton2", "CheckBox3", "RadioButton1", "RadioButton2"} << "399"
        << "492"
        << "Dunmeris" << qm << true << "111111";
    QTest::newRow("clickable set again leaves all enabled")
        << QStringList{"RadioButton2", "CheckBox3", "RadioButton1", "RadioButton2", "CheckBox3"}
        << "399"
        << "492"
        << "Dunmeris" << qm << true << "111111";
    QTest::newRow("clickable cleared again disables its five")
        << QStringList{"RadioButton2", "CheckBox3", "RadioButton1",
                       "RadioButton2", "CheckBox3", "CheckBox3"}
        << "399"
        << "492"
        << "Dunmeris" << qm << true << "000010";
    // With the first applet chosen the options are disabled, so these clicks change nothing.
    QTest::newRow("options cannot be clicked with the first applet")
        << QStringList{"CheckBox3", "RadioButton5"} << "575"
        << "454"
        << "Orbanel" << ob << false << "000000";
}

void WindowTest::choices() {
    QFETCH(QStringList, steps);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, codebase);
    QFETCH(QString, appletClass);
    QFETCH(bool, languageShown);
    QFETCH(QString, optionStates);

    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    for (const QString& step : steps) {
        // Example: "Edit4=640" gives the name "Edit4" and types "640"; a step with no '=' is taken
        // whole as a button to click.
        const QByteArray name = step.section(QLatin1Char('='), 0, 0).toLatin1();
        if (step.contains(QLatin1Char('=')))
            folder.type(name.constData(), step.section(QLatin1Char('='), 1));
        else
            folder.click(name.constData());
    }

    QCOMPARE(folder.text("Edit4"), width);
    QCOMPARE(folder.text("Edit5"), height);
    QCOMPARE(folder.text("Edit6"), codebase);
    QCOMPARE(QString::fromStdString(folder.window().appletClass()), appletClass);
    QCOMPARE(control<QWidget>(folder.window(), "Panel4")->isVisible(), languageShown);
    QCOMPARE(folder.interactionOptionStates(), optionStates);
    // None of these steps may bring up an exception box.
    QVERIFY(folder.boxes().empty());
}

void WindowTest::disablingKeepsValues() {
    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    // The clicks below need the second applet, whose options are enabled.
    folder.click("RadioButton2");
    for (const char* name : {"CheckBox4", "RadioButton5", "CheckBox1", "CheckBox3"})
        folder.click(name);
    // Switching to the first applet disables the options while keeping their checked states.
    folder.click("RadioButton1");

    QCOMPARE(folder.interactionOptionStates(), QStringLiteral("000000"));
    QVERIFY(!folder.checked("CheckBox3"));
    QVERIFY(!folder.checked("CheckBox4"));
    QVERIFY(folder.checked("RadioButton5"));
    QVERIFY(!folder.checked("RadioButton4"));
    QVERIFY(folder.checked("CheckBox1"));

    // Choosing the second applet again enables all six with the same values, including CheckBox3
    // clear and RadioButton5 chosen.
    folder.click("RadioButton2");
    QCOMPARE(folder.interactionOptionStates(), QStringLiteral("111111"));
    QVERIFY(!folder.checked("CheckBox3"));
    QVERIFY(folder.checked("RadioButton5"));
}

void WindowTest::runWritesPagesWithTheDefaults() {
    WindowInFolder folder({"a.sgf", "b.sgf"});
    QVERIFY(folder.show());
    // The watcher is installed after show, so only paints from the run on are recorded.
    PaintWatcher watcher;
    control<QLabel>(folder.window(), "Label1")->installEventFilter(&watcher);

    // The click returns only after the run has ended, so everything below sees its outcome.
    folder.click("Button1");

    QCOMPARE(folder.status(), QStringLiteral("Tervanil OK"));
    // After a run that succeeded the start button stays disabled.
    QVERIFY(!folder.enabled("Button1"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(folder.boxes().empty());
    // The wait text was painted under the wait cursor before the run ended.
    QVERIFY(!watcher.paints.empty());
    QCOMPARE(watcher.paints.front(),
             std::make_pair(QStringLiteral("Plaese wait a moment..."), true));

    for (const QString& name : QStringList{"a", "b"}) {
        // First-applet pages go to TervanilOB, one per record, named after the record with .htm in
        // place of .sgf.
        const QString page = readFile(folder.path("TervanilOB/" + name + ".htm"));
        QVERIFY2(page.startsWith("<HTML>\r\n<HEAD>\r\n<TITLE>" + name + ".sgf</TITLE>\r\n"),
                 qPrintable(page));
        // The first applet's start values are written into the page unchanged: its codebase, its
        // class and 575 by 454.
        QVERIFY2(page.contains("<BODY BGCOLOR=\"#f8e0e0\">\r\n<APPLET CODEBASE=\"Orbanel\" "
                               "CODE=\"Orbanel.Orbanel.class\"WIDTH=575 HEIGHT=454>\r\n"),
                 qPrintable(page));
        QVERIFY2(page.contains("\r\nGO[0]"), qPrintable(page));
    }
}

// Every control the run reads is given a value other than its start value, so each one must show
// in the page to pass.
void WindowTest::runTakesTheControlsValues() {
    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    folder.click("RadioButton2");
    folder.click("RadioButton6");
    for (const char* name : {"CheckBox4", "RadioButton5", "CheckBox1", "CheckBox5", "CheckBox6"})
        folder.click(name);
    // The trailing space is kept: the width reaches the page as typed, leaving two spaces before
    // HEIGHT.
    folder.type("Edit4", "640 ");
    folder.type("Edit6", " viewer ");
    folder.type("Edit7", "ffffff");
    folder.type("Edit1", "5");
    folder.type("Edit3", "2");
    folder.type("Edit2", " 黒番 ");

    folder.click("Button1");

    QVERIFY(folder.boxes().empty());
    // Second-applet pages go to TervanilQM.
    const QString page = readFile(folder.path("TervanilQM/a.htm"));
    QVERIFY2(page.contains("<BODY BGCOLOR=\"#ffffff\">\r\n<APPLET CODEBASE=\" viewer \" "
                           "CODE=\"Quillamy.QuillamyJpn.class\"WIDTH=640  HEIGHT=545>\r\n"),
             qPrintable(page));
    // Each property must follow a CR LF, that is, begin a line of the page.
    for (const char* property : {"GO[3]", "CL[2]", "QS[1]", "NE[W]", "AS[2,5]", "C[ 黒番 ]"})
        QVERIFY2(page.contains(QString::fromUtf8("\r\n") + QString::fromUtf8(property)), property);
}

void WindowTest::viewerBoxAddsTheBoardToThePages() {
    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    // CheckBox7 is the viewer board option.
    folder.click("CheckBox7");

    folder.click("Button1");

    QVERIFY(folder.boxes().empty());
    const QString page = readFile(folder.path("TervanilOB/a.htm"));
    QVERIFY2(page.contains("<META name=\"viewport\""), qPrintable(page));
    // The fallback board is drawn as SVG inside a DIV, placed inside the applet element.
    QVERIFY2(page.contains("\">\r\n<DIV CLASS=\"tervanil-fallback\">\r\n<svg "), qPrintable(page));
    QVERIFY2(page.contains("<SCRIPT SRC=\"tervanil-viewer.js\"></SCRIPT>\r\n</APPLET>\r\n"),
             qPrintable(page));
    // The viewer script is written beside the pages and is not empty.
    QVERIFY(!readFile(folder.path("TervanilOB/tervanil-viewer.js")).isEmpty());
}

void WindowTest::enterStartsTheRunOnlyOnTheButton() {
    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    folder.window().activateWindow();
    // Key clicks only reach controls in an active window, hence the wait.
    QVERIFY(QTest::qWaitForWindowActive(&folder.window()));

    auto* edit = control<QLineEdit>(folder.window(), "Edit4");
    edit->setFocus();
    // Return in an edit does not start a run: the count stays and no output folder appears.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(folder.status(), QStringLiteral("SGF Count = 1"));
    QVERIFY(!QFile::exists(folder.path("TervanilOB")));

    auto* button = control<QPushButton>(folder.window(), "Button1");
    button->setFocus();
    // Return on the focused start button starts the run.
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(folder.status(), QStringLiteral("Tervanil OK"));
    QVERIFY(QFile::exists(folder.path("TervanilOB/a.htm")));
}

void WindowTest::failedRunLeavesTheWindowUsable() {
    WindowInFolder folder({"a.sgf", "b.sgf"});
    QVERIFY(folder.show());
    // a.sgf is removed after the window counted it, so the count stays at two while the run cannot
    // open that record.
    QVERIFY(QFile::remove(folder.path("a.sgf")));

    folder.click("Button1");

    QCOMPARE(folder.boxes().size(), size_t(1));
    const ShownBox& box = folder.boxes().front();
    // The message shown ends with a full stop, which the exception box adds to the exception's
    // text.
    QCOMPARE(box.text, QStringLiteral("ﾌｧｲﾙ a.sgf は開けません."));
    QCOMPARE(box.title, QStringLiteral("Tervanil ( for Orbanel & Quillamy )"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.modality, Qt::ApplicationModal);
    // The box comes after the wait cursor was removed and the count shown again.
    QVERIFY(!box.waitCursorSet);
    QCOMPARE(box.status, QStringLiteral("SGF Count = 2"));

    QCOMPARE(folder.status(), QStringLiteral("SGF Count = 2"));
    QVERIFY(folder.enabled("Button1"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // b.htm exists, so the failure of a.sgf did not stop b.sgf from being converted.
    QVERIFY(QFile::exists(folder.path("TervanilOB/b.htm")));

    // The window works on: a choice still fills in its values, and the run
    // can be retried once the record is back.
    folder.click("RadioButton2");
    QCOMPARE(folder.text("Edit4"), QStringLiteral("399"));
    QVERIFY(writeFile(folder.path("a.sgf"), record));
    folder.click("Button1");
    // Still one box: the second run raised none.
    QCOMPARE(folder.boxes().size(), size_t(1));
    QCOMPARE(folder.status(), QStringLiteral("Tervanil OK"));
    QVERIFY(QFile::exists(folder.path("TervanilQM/a.htm")));
    QVERIFY(QFile::exists(folder.path("TervanilQM/b.htm")));
}

// Clicks and keys made while a run works reach no control: none of them is
// applied, then or after the run, while the window goes on painting.
void WindowTest::inputDuringRunIsDropped() {
    // RunHold stops the run at its start on its own thread, while the window's thread spins its
    // event loop; the single-shot below fires then, sends input, and releases the run through a
    // paint of Panel3.
    WindowInFolder folder({"a.sgf", "b.sgf"});
    QVERIFY(folder.show());
    TForm1& window = folder.window();
    RunHold hold(window);
    ReleaseOnPaint releaseOnPaint(*control<QWidget>(window, "Panel3"), hold,
                                  *control<QLabel>(window, "Label1"));

    // Set inside the single-shot; if it never fires, `during` stays false and the test fails.
    bool during = false;
    QString statusDuring;
    bool waitCursorDuring = false;
    // Fires only once the window services its events again, that is during the run.
    QTimer::singleShot(0, &window, [&] {
        during = true;
        statusDuring = folder.status();
        waitCursorDuring = waitCursorSet();
        // Each of these would change a value or start a run if it were taken; the checks after the
        // run show none was.
        folder.click("RadioButton2");
        folder.click("CheckBox5");
        QTest::keyClicks(control<QLineEdit>(window, "Edit4"), "9");
        folder.click("Button1");
        // Armed only after the inputs, so the run cannot go on before they have all been sent.
        releaseOnPaint.arm();
        // Asks for the paint that releases the run; it happens only if the window goes on painting
        // during the run.
        control<QWidget>(window, "Panel3")->update();
    });
    folder.click("Button1");

    QVERIFY(during);
    QCOMPARE(statusDuring, QStringLiteral("Plaese wait a moment..."));
    QVERIFY(waitCursorDuring);
    QVERIFY(folder.checked("RadioButton1"));
    QVERIFY(!folder.checked("CheckBox5"));
    QCOMPARE(folder.text("Edit4"), QStringLiteral("575"));
    QCOMPARE(window.appletClass(), std::string("Orbanel.Orbanel.class"));
    // A timeout means the window never painted Panel3, so the release came only from the 10 s
    // limit.
    QVERIFY2(!hold.timedOut(), "a run was held to its time limit");
    QVERIFY(releaseOnPaint.painted);
    QCOMPARE(releaseOnPaint.statusAtPaint, QStringLiteral("Plaese wait a moment..."));
    QVERIFY(releaseOnPaint.waitCursorAtPaint);

    QCOMPARE(folder.status(), QStringLiteral("Tervanil OK"));
    QVERIFY(folder.boxes().empty());
    QVERIFY(QFile::exists(folder.path("TervanilOB/a.htm")));
    QVERIFY(QFile::exists(folder.path("TervanilOB/b.htm")));
    // No TervanilQM folder: neither the second-applet choice nor the second start click took
    // effect.
    QVERIFY(!QFile::exists(folder.path("TervanilQM")));

    // Once the run is over the window acts on input again.
    folder.click("RadioButton2");
    QCOMPARE(folder.text("Edit4"), QStringLiteral("399"));
}

void WindowTest::closeDuringRunWaitsForItsEnd_data() {
    QTest::addColumn<bool>("runFails");
    QTest::newRow("completed run") << false;
    QTest::newRow("failed run") << true;
}

// A close asked for during a run leaves the window open until the run ends,
// and after a failure until its exception box has been shown.
void WindowTest::closeDuringRunWaitsForItsEnd() {
    // In the failing row a.sgf is removed so the run ends with a box, which must come before the
    // close.
    QFETCH(bool, runFails);

    WindowInFolder folder({"a.sgf", "b.sgf"});
    QVERIFY(folder.show());
    TForm1& window = folder.window();
    if (runFails)
        QVERIFY(QFile::remove(folder.path("a.sgf")));
    RunHold hold(window);

    // Starts true so the test fails if the single-shot never ran.
    bool closedDuring = true;
    QTimer::singleShot(0, &window, [&] {
        // Counts as closed during the run if close() was accepted or the window was already
        // hidden; the run is released only after the attempt.
        closedDuring = window.close() || !window.isVisible();
        hold.release();
    });
    folder.click("Button1");

    QVERIFY(!hold.timedOut());
    QVERIFY(!closedDuring);
    // Once the run has ended the window has gone, so the close was put off rather than dropped.
    QVERIFY(!window.isVisible());
    QVERIFY(QFile::exists(folder.path("TervanilOB/b.htm")));
    if (runFails) {
        QCOMPARE(folder.boxes().size(), size_t(1));
        QCOMPARE(folder.boxes().front().text, QStringLiteral("ﾌｧｲﾙ a.sgf は開けません."));
        // The box came up while the window was still visible, before the put-off close.
        QVERIFY(folder.boxes().front().windowShown);
    } else {
        QVERIFY(folder.boxes().empty());
        QCOMPARE(folder.status(), QStringLiteral("Tervanil OK"));
    }
}

// A step is the name of a button to click or "EditN=text" for text to type.
void WindowTest::optionsOfTheNextRun_data() {
    // Each row gives steps and the options the next run would use: whether the viewer board is on
    // and the start-up message as bytes.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QByteArray>("startupMessage");

    QTest::newRow("start") << QStringList{} << false << QByteArray();
    QTest::newRow("viewer board ticked") << QStringList{"CheckBox7"} << true << QByteArray();
    QTest::newRow("ticked and cleared again")
        << QStringList{"CheckBox7", "CheckBox7"} << false << QByteArray();
    // Expected as the UTF-8 bytes of the typed text, with its leading and inner spaces kept.
    QTest::newRow("Japanese message")
        << QStringList{"Edit2= 黒番 ・①"} << false
        << QByteArray(" \xe9\xbb\x92\xe7\x95\xaa \xe3\x83\xbb\xe2\x91\xa0");
}

void WindowTest::optionsOfTheNextRun() {
    QFETCH(QStringList, steps);
    QFETCH(bool, viewer);
    QFETCH(QByteArray, startupMessage);

    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    QVERIFY(!folder.checked("CheckBox7"));
    for (const QString& step : steps) {
        const QByteArray name = step.section(QLatin1Char('='), 0, 0).toLatin1();
        if (step.contains(QLatin1Char('=')))
            folder.type(name.constData(), step.section(QLatin1Char('='), 1));
        else
            folder.click(name.constData());
    }

    // Read straight from the window without running, so only the controls decide these values.
    const tervanil::ConversionOptions options = folder.window().conversionOptions();
    QCOMPARE(options.fallback, viewer ? tervanil::Fallback::Viewer : tervanil::Fallback::None);
    // The charset of typed text is UTF-8 in every row.
    QCOMPARE(options.typedTextCharset, std::string("UTF-8"));
    QCOMPARE(QByteArray::fromStdString(options.startupMessage), startupMessage);
}

// Each row names a control and the colour its caption must be drawn in.
void WindowTest::captionColours_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QColor>("colour");

    // The language choice takes the colour of the panel it lies on.
    QTest::newRow("English") << QByteArray("RadioButton3") << QColor(0, 0, 255);
    QTest::newRow("Japanese") << QByteArray("RadioButton6") << QColor(0, 0, 255);
    // The viewer board option is expected in a different colour from the language buttons.
    QTest::newRow("viewer board") << QByteArray("CheckBox7") << QColor(0, 128, 128);
}

void WindowTest::captionColours() {
    QFETCH(QByteArray, name);
    QFETCH(QColor, colour);

    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    // The second applet is chosen so the panel with the language buttons is shown.
    folder.click("RadioButton2");
    const QColor ink = captionInk(*control<QWidget>(folder.window(), name.constData()));
    // The distance sums the differences of the three channels. Example: ink (20, 10, 230) against
    // (0, 0, 255) gives 20 + 10 + 25 = 55 and passes, which leaves room for antialiased glyphs.
    const int distance = std::abs(ink.red() - colour.red()) +
                         std::abs(ink.green() - colour.green()) +
                         std::abs(ink.blue() - colour.blue());
    QVERIFY2(distance < 60, qPrintable(QStringLiteral("drawn in %1").arg(ink.name())));
}

// %1 is replaced by the full path tried; the text in brackets comes from the system error.
void WindowTest::workFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");

    QTest::newRow("folder") << "records" << QString();
    QTest::newRow("missing") << "absent"
                             << "フォルダ %1 に移れません (No such file or directory)";
    QTest::newRow("a file") << "records/a.sgf"
                            << "フォルダ %1 に移れません (Not a directory)";
}

// The window works in the folder it is given as if it had been started there.
void WindowTest::workFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, message);

    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("records"));
    QVERIFY(writeFile(scratch.filePath("records/a.sgf"), record));
    // The current directory is taken before and put back right after the call, so a failing row
    // cannot leave the test process in another folder.
    const QString previous = QDir::currentPath();
    const QString path = scratch.filePath(folder);
    QString thrown;
    try {
        enterWorkFolder(path.toStdString());
    } catch (const tervanil::Exception& e) {
        thrown = QString::fromStdString(e.message());
    }
    const QString entered = QDir::currentPath();
    QDir::setCurrent(previous);

    if (message.isEmpty()) {
        QCOMPARE(thrown, QString());
        // Compared as canonical paths, since the current path may reach the folder through a
        // symbolic link in the temporary path.
        QCOMPARE(QFileInfo(entered).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    } else {
        QCOMPARE(thrown, message.arg(path));
        // After a failure the current directory is the one from before the call.
        QCOMPARE(entered, previous);
    }
}

void WindowTest::folderFromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    // An empty answer means no dialog is expected; `entered` empty means the scratch folder
    // itself, which stays current.
    QTest::addColumn<QString>("answer"); // what the user does in the dialog
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("entered"); // relative to the scratch folder

    QTest::newRow("chosen") << QStringList{"--choose-folder"} << "choose records" << true
                            << "records";
    QTest::newRow("cancelled") << QStringList{"--choose-folder"} << "cancel" << false << "";
    QTest::newRow("folder given") << QStringList{"--choose-folder", "records"} << "" << true
                                  << "records";
    QTest::newRow("from a terminal") << QStringList{} << "" << true << "";
}

// Started by its desktop entry without a folder, the program asks for one in
// the standard folder dialog, driven here through its object; a cancel ends it.
void WindowTest::folderFromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);
    QFETCH(QString, entered);

    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("records"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(scratch.path());
    // Qt strings turned into the byte strings enterFolderFromArguments takes.
    std::vector<std::string> argumentBytes;
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toStdString());
    bool dialogShown = false;
    // Fires once an event loop runs, which is the dialog's own when one is shown; with no modal
    // file dialog up it does nothing.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialogShown = true;
        if (answer == "cancel") {
            dialog->reject();
        } else {
            dialog->setDirectory(scratch.filePath("records"));
            // The dialog's own accept, through the QDialog it is.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    bool wentOn = false;
    try {
        wentOn = enterFolderFromArguments(argumentBytes);
    } catch (const tervanil::Exception& e) {
        QFAIL(e.what());
    }
    // Lets the single-shot run here when no dialog was shown, while the locals it captures by
    // reference still exist, so it cannot fire in a later test.
    QApplication::processEvents();
    const QString now = QDir::currentPath();
    QDir::setCurrent(previous);

    // A dialog must come up exactly in the rows that give an answer for it.
    QCOMPARE(dialogShown, !answer.isEmpty());
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(QFileInfo(now).canonicalFilePath(),
             QFileInfo(scratch.filePath(entered)).canonicalFilePath());
}

// Two records of one page name: the run ends in the box before any page.
void WindowTest::pageNameClashIsShownBeforeAnyPage() {
    // a.sgf and a.SGF both map to a.htm, so the run must stop before writing anything.
    WindowInFolder folder({"a.sgf", "a.SGF", "b.sgf"});
    QVERIFY(folder.show());
    folder.click("Button1");
    QCOMPARE(folder.boxes().size(), size_t(1));
    QCOMPARE(folder.boxes().front().text,
             QStringLiteral("ﾌｧｲﾙ a.SGF と a.sgf のﾍﾟｰｼﾞはどちらも a.htm です."));
    // No output folder at all: the clash is found before the first page.
    QVERIFY(!QFileInfo::exists(folder.path("TervanilOB")));
    // The start button stays enabled, as after any failed run.
    QVERIFY(folder.enabled("Button1"));
}

// A full stop is always added, even to an empty message or one that already ends with one; markup
// is shown as it is.
void WindowTest::exceptionBox_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("message") << QByteArray("ｽﾄﾘｰﾑへの書き込みｴﾗｰ")
                             << QStringLiteral("ｽﾄﾘｰﾑへの書き込みｴﾗｰ.");
    QTest::newRow("ends with a full stop") << QByteArray("done.") << QStringLiteral("done..");
    QTest::newRow("empty") << QByteArray() << QStringLiteral(".");
    QTest::newRow("markup shown as text") << QByteArray("ﾌｧｲﾙ <b>x</b>.sgf は開けません")
                                          << QStringLiteral("ﾌｧｲﾙ <b>x</b>.sgf は開けません.");
}

void WindowTest::exceptionBox() {
    QFETCH(QByteArray, message);
    QFETCH(QString, text);

    // Set just before the box is built, so the title proves the box takes the display name when
    // created.
    QApplication::setApplicationDisplayName(QStringLiteral("Title now"));
    const auto box =
        createExceptionBox(nullptr, std::string_view(message.constData(), message.size()));
    QCOMPARE(box->text(), text);
    // Plain text, so tags in a file name are never read as markup.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), QStringLiteral("Title now"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The Japanese system's faces are replaced by faces of the same kind, and in
// them every caption fits its control.
void WindowTest::captionsFitTheirControls() {
    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    TForm1& window = folder.window();
    // The font families the substituted faces actually resolve to, not the families that were
    // asked for.
    QCOMPARE(QFontInfo(control<QLabel>(window, "Label3")->font()).family(),
             QStringLiteral("IPAMincho"));
    QCOMPARE(QFontInfo(control<QCheckBox>(window, "CheckBox1")->font()).family(),
             QStringLiteral("IPAPGothic"));

    // The second applet shows its language panel, so every caption can be measured.
    folder.click("RadioButton2");
    int captionCount = 0;
    QStringList tooNarrow;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Only labels and buttons carry captions; edits and panels are skipped.
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget))
            continue;
        ++captionCount;
        // A caption is too narrow when its size hint is wider than the width the control was
        // given.
        if (widget->sizeHint().width() > widget->width())
            tooNarrow << QStringLiteral("%1 needs %2 pixels, has %3")
                             .arg(widget->objectName())
                             .arg(widget->sizeHint().width())
                             .arg(widget->width());
    }
    QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow.join(QStringLiteral("; "))));
    // Nine labels, six radio buttons, six check boxes and the start button.
    QCOMPARE(captionCount, 22);
}

// Tab stops are the enabled, shown controls in the stored order; of a radio
// group only its chosen button, and the language choice is a group of its own
// although it lies on the applet choice's panel.
void WindowTest::tabOrder_data() {
    // Each row gives the choices to click and the focus stops that Tab must visit from the start
    // button.
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("stops");

    // At the start only the chosen first-applet button stops; the language panel is hidden and the
    // interaction options are disabled.
    QTest::newRow("start") << QStringList{}
                           << QStringList{"Button1", "RadioButton1", "Edit4",     "Edit5",
                                          "Edit6",   "CheckBox5",    "CheckBox6", "Edit1",
                                          "Edit2",   "Edit3",        "Edit7",     "CheckBox7"};
    QTest::newRow("second applet, Japanese, white")
        << QStringList{"RadioButton2", "RadioButton6", "RadioButton5"}
        << QStringList{"Button1",      "RadioButton2", "Edit4",     "Edit5",        "Edit6",
                       "RadioButton6", "CheckBox3",    "CheckBox4", "RadioButton5", "CheckBox5",
                       "CheckBox6",    "Edit1",        "Edit2",     "Edit3",        "Edit7",
                       "CheckBox1",    "CheckBox7"};
}

void WindowTest::tabOrder() {
    QFETCH(QStringList, choices);
    QFETCH(QStringList, stops);

    WindowInFolder folder({"a.sgf"});
    QVERIFY(folder.show());
    folder.window().activateWindow();
    // Tab key clicks only move focus in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&folder.window()));
    for (const QString& choice : choices)
        folder.click(choice.toLatin1().constData());
    // The walk starts on the start button, which is the first stop in every row.
    control<QWidget>(folder.window(), "Button1")->setFocus();

    QStringList visited;
    // One more step than there are stops, so the last Tab must wrap round to the start button.
    for (qsizetype i = 0; i <= stops.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, stops + QStringList{"Button1"});
}

// Creates the QApplication that the widgets need and runs every private slot.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
