// The stage map: its coordinate conversions, the metafile check and
// rendering, the marker and its erase rule, the mouse read-out, click to
// move, the draggable frame and a damaged picture.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cmath>

#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_events.h"
#include "motion/stage_map_math.h"
#include "motion/stage_map_picture.h"
#include "motion/stage_picture_raster.h"
#include "motion/wmf_render.h"
#include "move_fixture.h"
#include "pump.h"
#include "realtime/process_flags.h"
#include "test_paths.h"

namespace {

QByteArray DemoPicture(const char* name) {
    return ReadFile(SourceDir() + "/demo/" + name);
}

// A picture that is one polyline through `points` (at most 32,767, what the
// record's count holds) in a 1000 × 1000 frame, drawn with the default pen.
QByteArray PolylinePicture(const std::vector<QPoint>& points) {
    QByteArray b;
    auto word = [&b](int v) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    };
    auto doubleWord = [&](uint32_t v) {
        word(int(v & 0xffff));
        word(int(v >> 16));
    };
    // placeable header: key, handle, frame 0,0-1000,1000, 1440 units an inch, reserved, checksum
    const int placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 1440, 0, 0};
    int sum = 0;
    for (int v : placeable) {
        word(v);
        sum ^= v;
    }
    word(sum);
    const uint32_t record = 3 + 1 + 2 * uint32_t(points.size());
    word(1);
    word(9);
    word(0x0300);
    doubleWord(9 + record + 3);  // the file's size in words
    word(0);                     // no objects
    doubleWord(record);          // the largest record
    word(0);
    doubleWord(record);
    word(0x0325);  // polyline
    word(int(points.size()));
    for (const QPoint& point : points) {
        word(point.x());
        word(point.y());
    }
    doubleWord(3);  // end record
    word(0);
    return b;
}

// A polyline of `count` points scattered over the frame: each segment crosses
// the picture, and Qt's SVG renderer takes minutes over the whole line.
QByteArray PolylinePicture(int count) {
    std::vector<QPoint> points;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 1000);
    };
    for (int i = 0; i < count; ++i) {
        const int x = next();
        points.emplace_back(x, next());
    }
    return PolylinePicture(points);
}

class StageMapTest : public MoveTest {
  protected:
    void SetUp() override {
        MoveTest::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        StageMap = StageMapState{};
        MoveLinks = MoveWindowLinks{};
        InstallStageMapLinks();
        WriteFile(folder.filePath("MOUNTS6.WMF"), DemoPicture("MOUNTS6.WMF"));
        WriteFile(folder.filePath("THINSEC3.WMF"), DemoPicture("THINSEC3.WMF"));
        // as in the demo configuration: the second picture's X axis is reversed
        Settings.StageBitMapCount = 2;
        const char* files[] = {"", "MOUNTS6.WMF", "THINSEC3.WMF"};
        const float xmin[] = {0, 8, 98}, xmax[] = {0, 92, 2};
        for (int map = 1; map <= 2; ++map) {
            Settings.StageBitMapFile[map] = files[map];
            Settings.StageBitMapXmin[map] = xmin[map];
            Settings.StageBitMapXmax[map] = xmax[map];
            Settings.StageBitMapYmin[map] = 20;
            Settings.StageBitMapYmax[map] = 80;
        }
        StageMap.CurrentStageBitMap = 1;
    }
    void TearDown() override {
        delete StageMapWindowIfCreated();
        delete MoveWindowIfCreated();
        MoveTest::TearDown();
    }

    // The move window beside the map, opened as Window > Move opens it.
    static FormMOVE& OpenMoveWindow() {
        ShowMoveWindow();
        FormMOVE& form = MoveWindow();
        form.FormActivate();
        return form;
    }

    // Opens the map, waits for its picture (or a message) and gives it a
    // picture area of 840 × 600, the stage's 84 × 60 mm.
    FormSTAGEMAP& Open() {
        ShowStageMap();
        FormSTAGEMAP& form = StageMapWindow();
        WaitForPicture(form);
        form.ResizePictureArea(QSize(840, 600));
        return form;
    }
    // Waits until the picture is shown or a message (beyond the first
    // `messagesBefore`) says why it is not.
    static bool WaitForPicture(const FormSTAGEMAP& form, qsizetype messagesBefore = 0) {
        return PumpUntil(
            [&] {
                return form.PictureLoaded() || Dialogs().shownMessages.size() > messagesBefore;
            },
            30000);
    }

    static bool RedNear(const QImage& image, QPointF at) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const QPoint p(qRound(at.x()) + dx, qRound(at.y()) + dy);
                if (image.rect().contains(p) && image.pixelColor(p) == QColor(255, 0, 0))
                    return true;
            }
        return false;
    }
    static int RedPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 0, 0)) ++count;
        return count;
    }
    // The mouse over the picture area at picture position `at`.
    static void MoveMouse(FormSTAGEMAP* form, QPointF at) {
        MoveMouseInWindow(form, at + form->PictureArea().topLeft());
    }
    static void MoveMouseInWindow(QWidget* widget, QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }
};

// The stage picture programs this test process runs now, as the system lists them.
int StagePicturePrograms() {
    int count = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state parent ...", the name cut to 15 characters
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(vellograph-stag)") && rest.size() > 1 &&
            rest[1].toLongLong() == QCoreApplication::applicationPid())
            ++count;
    }
    return count;
}

}  // namespace

TEST(StageMapMath, ConvertsBothWaysIncludingAReversedAxis) {
    const StageMapGeometry g{2000, 1000, 0, 100, 0, 50};
    const StagePoint stage = StageMapWindowToStage(g, 500, 250);
    EXPECT_DOUBLE_EQ(stage.x, 25.0);
    EXPECT_DOUBLE_EQ(stage.y, 37.5);
    const StagePoint window = StageMapStageToWindow(g, 75, 12.5);
    EXPECT_DOUBLE_EQ(window.x, 1500.0);
    EXPECT_DOUBLE_EQ(window.y, 750.0);

    const StageMapGeometry reversed{2000, 1000, 100, 0, 0, 50};
    EXPECT_DOUBLE_EQ(StageMapWindowToStage(reversed, 0, 0).x, 100.0);
    EXPECT_DOUBLE_EQ(StageMapWindowToStage(reversed, 2000, 0).x, 0.0);
    EXPECT_DOUBLE_EQ(StageMapWindowToStage(reversed, 0, 0).y, 50.0);
    EXPECT_DOUBLE_EQ(StageMapStageToWindow(reversed, 75, 12.5).x, 500.0);
    EXPECT_FALSE((StageMapGeometry{2000, 1000, 5, 5, 0, 50}).usable());
    EXPECT_FALSE((StageMapGeometry{0, 1000, 0, 100, 0, 50}).usable());
}

// The stage picture program hands back the image drawn here, pixel for pixel.
TEST(WmfCheck, TheDemoPicturesAreDrawnByTheStagePictureProgram) {
    for (const char* name : {"MOUNTS6.WMF", "THINSEC3.WMF"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = DemoPicture(name);
        ASSERT_FALSE(bytes.isEmpty());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        EXPECT_EQ(WmfCheckMetafile(data, bytes.size()), "");
        const WmfRendering svg = WmfRenderToSvg(data, bytes.size());
        ASSERT_TRUE(svg.ok) << svg.error;
        EXPECT_NE(svg.svg.find("<svg"), std::string::npos);

        const QSize size = StagePictureImageSize(QSize(840, 600));
        EXPECT_EQ(size, QSize(kStagePictureLongestSide, 1463));
        QString error;
        const QImage here = RasteriseStagePicture(bytes, size, error);
        ASSERT_FALSE(here.isNull()) << error.toStdString();
        StageMapPicture picture;
        bool ended = false;
        QObject::connect(&picture, &StageMapPicture::finished, [&] { ended = true; });
        ASSERT_TRUE(picture.load(bytes, size, error)) << error.toStdString();
        ASSERT_TRUE(PumpUntil([&] { return ended; }, 30000));
        ASSERT_TRUE(picture.isLoaded());
        EXPECT_EQ(picture.image(), here);
        EXPECT_EQ(picture.drawingsStarted(), 1);
    }
}

TEST(WmfCheck, DamagedTruncatedAndForeignFilesAreRefusedBeforeTheLibrarySeesThem) {
    const QByteArray good = DemoPicture("MOUNTS6.WMF");
    ASSERT_GT(good.size(), 200);
    auto withWord = [&](int offset, uint16_t value) {
        QByteArray b = good;
        b[offset] = char(value & 0xff);
        b[offset + 1] = char(value >> 8);
        return b;
    };
    // the placeable header is 22 bytes; the standard header follows, then the records
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("This is not a picture at all, just some text.\n")},
        {"a PNG signature", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24)},
        {"cut in half", good.left(good.size() / 2)},
        {"cut before the end record", good.left(good.size() - 6)},
        {"headers only", good.left(40)},
        {"wrong placeable checksum", withWord(20, 0x1234)},
        {"wrong header size", withWord(24, 7)},
        {"unknown version", withWord(26, 0x0200)},
        {"largest record too small", withWord(34, 3)},
        // libwmf would allocate 2 GiB for it before reading a record
        {"largest record beyond the file", withWord(36, 0x4000)},
        {"first record of size 0", withWord(40, 0)},
        {"first record larger than the file", withWord(40, 0x7fff)},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.constData());
        EXPECT_NE(WmfCheckMetafile(data, c.bytes.size()), "") << c.what;
        const WmfRendering r = WmfRenderToSvg(data, c.bytes.size());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(WmfCheck, RecordCountsBeyondTheRecordAreRefused) {
    // a bare metafile: header, one record, end record
    auto metafile = [](uint16_t function, QByteArray parameters) {
        if (parameters.size() % 2) parameters.append('\0');
        const uint32_t words = 3 + parameters.size() / 2;
        QByteArray b;
        auto word = [&b](uint16_t v) {
            b.append(char(v & 0xff));
            b.append(char(v >> 8));
        };
        word(1);
        word(9);
        word(0x0300);
        const uint32_t total = 9 + words + 3;
        word(total & 0xffff);
        word(total >> 16);
        word(4);  // objects
        word(words & 0xffff);
        word(words >> 16);
        word(0);
        word(words & 0xffff);
        word(words >> 16);
        word(function);
        b.append(parameters);
        word(3);
        word(0);
        word(0);
        return b;
    };
    auto words = [](std::initializer_list<int> values) {
        QByteArray b;
        for (int v : values) {
            b.append(char(v & 0xff));
            b.append(char((v >> 8) & 0xff));
        }
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"a polygon of two points", metafile(0x0324, words({2, 0, 0, 10, 10})), true},
        {"a polygon claiming 50 points", metafile(0x0324, words({50, 0, 0, 10, 10})), false},
        {"a negative point count", metafile(0x0325, words({-3, 0, 0})), false},
        {"polygons claiming more points", metafile(0x0538, words({2, 1, 400, 0, 0})), false},
        {"a text claiming 200 characters", metafile(0x0521, words({200, 0x4141, 0, 0})), false},
        {"an object the file does not have", metafile(0x012D, words({9})), false},
        {"an existing object", metafile(0x012D, words({3})), true},
        {"a palette claiming 100 colours", metafile(0x00F7, words({0x300, 100, 0, 0})), false},
        {"a bitmap header cut short", metafile(0x0F43, QByteArray(30, '\0')), false},
        {"an escape claiming more bytes", metafile(0x0626, words({15, 500})), false},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.constData());
        EXPECT_EQ(WmfCheckMetafile(data, c.bytes.size()).empty(), c.accepted) << c.what;
    }
}

// Captions with the characters markup reserves ("Fe & Ni", "Mount <6>") are
// drawn as written: they used to make the drawing unreadable, and the whole
// picture was refused.
TEST(WmfCheck, TextWithMarkupCharactersIsDrawnAsWritten) {
    // header, a font named with them too, a text in each form, end record
    auto metafile = [](const QByteArray& text) {
        QByteArray records;
        auto word = [](QByteArray& b, int v) {
            b.append(char(v & 0xff));
            b.append(char((v >> 8) & 0xff));
        };
        auto record = [&](int function, const QByteArray& parameters) {
            QByteArray p = parameters;
            if (p.size() % 2) p.append('\0');
            const int words = 3 + int(p.size()) / 2;
            word(records, words);
            word(records, 0);
            word(records, function);
            records.append(p);
        };
        QByteArray font;
        for (int v : {-40, 0, 0, 0, 400}) word(font, v);
        font.append(QByteArray(8, '\0'));
        font.append(QByteArray("Sans & <Serif>").leftJustified(32, '\0'));
        record(0x02FB, font);  // create font
        QByteArray select;
        word(select, 0);
        record(0x012D, select);
        QByteArray textOut;
        word(textOut, int(text.size()));
        textOut.append(text);
        if (textOut.size() % 2) textOut.append('\0');
        word(textOut, 100);
        word(textOut, 20);
        record(0x0521, textOut);
        QByteArray extTextOut;
        for (int v : {200, 20, int(text.size()), 0}) word(extTextOut, v);
        extTextOut.append(text);
        record(0x0A32, extTextOut);
        QByteArray window;
        word(window, 400);
        word(window, 400);
        record(0x020C, window);  // window extent
        QByteArray b;
        for (int v : {1, 9, 0x0300}) word(b, v);
        const int total = 9 + int(records.size()) / 2 + 3;
        word(b, total & 0xffff);
        word(b, total >> 16);
        word(b, 1);  // objects
        word(b, 32);  // largest record
        word(b, 0);
        word(b, 0);
        b.append(records);
        for (int v : {3, 0, 0}) word(b, v);
        return b;
    };
    for (const QByteArray& text : {QByteArray("Fe & Ni"), QByteArray("Mount <6>"),
                                  QByteArray("a \"quoted\" 'name' > 3"), QByteArray("Plain")}) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray bytes = metafile(text);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        ASSERT_EQ(WmfCheckMetafile(data, bytes.size()), "");
        const WmfRendering rendering = WmfRenderToSvg(data, bytes.size());
        ASSERT_TRUE(rendering.ok) << rendering.error;
        QString error;
        EXPECT_FALSE(RasteriseStagePicture(bytes, QSize(400, 400), error).isNull())
            << error.toStdString() << "\n"
            << rendering.svg;
        // what a person reads: the text as written, twice
        QXmlStreamReader xml(QByteArray::fromStdString(rendering.svg));
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
                texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(texts, QStringList({QString::fromLatin1(text), QString::fromLatin1(text)}))
            << rendering.svg;
    }
}

// A polyline is a line and never a filled shape: an open "V" used to be drawn
// as a solid black triangle.
TEST(WmfCheck, APolylineIsDrawnAsALineWithNothingFilledInside) {
    const QByteArray bytes = PolylinePicture({{100, 900}, {500, 100}, {900, 900}});
    QString error;
    const QImage image = RasteriseStagePicture(bytes, QSize(400, 400), error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    // the drawing fills the image: the V's feet stand in its bottom corners
    auto inked = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    EXPECT_TRUE(inked(200, 6)) << "the apex of the V";
    EXPECT_TRUE(inked(102, 200)) << "halfway down its left arm";
    EXPECT_FALSE(inked(200, 300)) << "inside the V";
    EXPECT_FALSE(inked(200, 395)) << "where a closing edge would run";
}

TEST_F(StageMapTest, ThePictureIsShownInTheStagesProportionsWithTheCurrentPositionMarked) {
    ShowStageMap();
    FormSTAGEMAP& form = StageMapWindow();
    EXPECT_EQ(form.windowTitle(), "Stage Map (click to move)");
    WaitForPicture(form);
    ASSERT_TRUE(form.PictureLoaded()) << qPrintable(messagesText());
    EXPECT_NEAR(double(form.PictureArea().height()) / form.PictureArea().width(), 60.0 / 84.0, 0.01);
    EXPECT_EQ(form.ComboStageMap->count(), 2);
    EXPECT_EQ(form.ComboStageMap->currentText(), "MOUNTS6.WMF");
    EXPECT_TRUE(form.TimerStageMap->isActive());
    EXPECT_EQ(form.TimerStageMap->interval(), 1000);
    // the picture is drawn: the canvas is not one colour
    const QImage& canvas = form.Canvas();
    bool varied = false;
    for (int x = 0; x < canvas.width() && !varied; x += 3)
        varied = canvas.pixel(x, canvas.height() / 2) != canvas.pixel(0, 0);
    EXPECT_TRUE(varied);

    form.ResizePictureArea(QSize(840, 600));
    RealTime.MotorPositions[kX] = 29.0f;  // 8 + 1/4 of 84
    RealTime.MotorPositions[kY] = 65.0f;  // 20 + 3/4 of 60
    const int renders = form.PictureRenderCount();
    for (int tick = 0; tick < 10; ++tick) form.TimerStageMapTimer();
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(210 + 8.4, 150)));
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(210, 150 - 8.4)));
    EXPECT_EQ(StageMap.StageMapLastMarker, QPointF(210, 150));
    // markers never re-render the picture
    EXPECT_EQ(form.PictureRenderCount(), renders);
}

// The frame on the map shows its captions whole: the Faraday button's longest
// caption and the picture's name, also after the list is filled.
TEST_F(StageMapTest, TheFramesCaptionsAreNotCutOff) {
    ShowStageMap();
    FormSTAGEMAP& form = StageMapWindow();
    form.show();
    form.CommandBeamOnOff->setText("Remove Faraday");
    EXPECT_GE(form.CommandBeamOnOff->width(), form.CommandBeamOnOff->sizeHint().width());
    const QFontMetrics metrics(form.ComboStageMap->font());
    for (int i = 0; i < form.ComboStageMap->count(); ++i)
        EXPECT_GT(form.ComboStageMap->width(),
                  metrics.horizontalAdvance(form.ComboStageMap->itemText(i)))
            << form.ComboStageMap->itemText(i).toStdString();
    EXPECT_GE(form.ComboStageMap->width(), form.ComboStageMap->sizeHint().width());
}

TEST_F(StageMapTest, AMovedMarkerErasesTheOldOneUnlessItStoodOnAnEdge) {
    FormSTAGEMAP& form = Open();
    MoveStageMapCurrent(100, 100);
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(108.4, 100)));
    MoveStageMapCurrent(400, 300);
    EXPECT_FALSE(RedNear(form.Canvas(), QPointF(108.4, 100)));
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(408.4, 300)));

    // a marker at x 0 (or y 0) is never erased
    MoveStageMapCurrent(0, 200);
    MoveStageMapCurrent(500, 0);
    MoveStageMapCurrent(600, 400);
    EXPECT_FALSE(RedNear(form.Canvas(), QPointF(408.4, 300)));
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(8.4, 200)));
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(508.4, 0)));
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(608.4, 400)));
}

// What a person sees where the marker stood before: the picture as it was,
// with no light ring or smoothed red edge left of the erased circle.
TEST_F(StageMapTest, AnErasedMarkerLeavesThePicturesOwnPixels) {
    FormSTAGEMAP& form = Open();
    form.TimerStageMap->stop();
    StageMap.StageMapLastMarker = QPointF();
    const QRect area = form.PictureArea();
    const QImage before = form.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    // on the rim of mount 1, where the picture is not the window's colour
    const QPointF first(120, 60), second(600, 420);
    const QColor window = form.palette().color(QPalette::Window);
    int notWindow = 0;
    for (int y = int(first.y()) - 12; y <= int(first.y()) + 12; ++y)
        for (int x = int(first.x()) - 12; x <= int(first.x()) + 12; ++x)
            if (before.pixelColor(x, y) != window) ++notWindow;
    ASSERT_GT(notWindow, 20);

    for (const QPointF& at : {first, second, first, second}) MoveStageMapCurrent(at.x(), at.y());
    const QImage after = form.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(after.size(), before.size());
    const double reach = area.width() / 100.0 + 4;
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (std::hypot(x - second.x(), y - second.y()) <= reach) continue;
            if (after.pixel(x, y) != before.pixel(x, y)) ++changed;
        }
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(RedNear(after, second + QPointF(8.4, 0)));
}

// The frame starts beside the picture: every pixel of the picture, mount 1
// and its number included, is on the screen.
TEST_F(StageMapTest, TheFrameHidesNoPartOfThePicture) {
    FormSTAGEMAP& form = Open();
    form.show();
    ASSERT_TRUE(form.PictureLoaded());
    const QRect area = form.PictureArea();
    EXPECT_FALSE(form.Frame1->geometry().intersects(area));
    const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = form.Canvas().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), area.size());
    int hidden = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (shown.pixel(area.x() + x, area.y() + y) != picture.pixel(x, y)) ++hidden;
    EXPECT_EQ(hidden, 0);
    // a click in the frame's strip moves nothing
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier,
                      QPoint(area.x() / 2, form.Frame1->geometry().bottom() + 4));
    EXPECT_FALSE(Shell.MoveInProgress);
}

TEST_F(StageMapTest, TheMouseReadOutShowsTheStageCoordinatesOfBothPictures) {
    FormSTAGEMAP& form = Open();
    MoveMouse(&form, QPointF(420, 300));
    EXPECT_EQ(form.LabelX->text(), " 50");
    EXPECT_EQ(form.LabelY->text(), " 50");
    MoveMouse(&form, QPointF(0, 0));
    EXPECT_EQ(form.LabelX->text(), " 8");
    EXPECT_EQ(form.LabelY->text(), " 80");

    // the second picture runs from X 98 on the left to X 2 on the right
    form.ComboStageMap->setCurrentIndex(1);
    form.ComboStageMapClick();
    WaitForPicture(form);
    ASSERT_TRUE(form.PictureLoaded()) << qPrintable(messagesText());
    form.ResizePictureArea(QSize(840, 600));
    MoveMouse(&form, QPointF(0, 600));
    EXPECT_EQ(form.LabelX->text(), " 98");
    EXPECT_EQ(form.LabelY->text(), " 20");
    MoveMouse(&form, QPointF(210, 300));
    EXPECT_EQ(form.LabelX->text(), " 74");
}

TEST_F(StageMapTest, AClickMovesTheStageThereWithTheCupIn) {
    FormSTAGEMAP& form = Open();
    RealTimeFaraday(2);
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier,
                      QPoint(210, 150) + form.PictureArea().topLeft());
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_TRUE(Move.MoveMotorFlags[kX]);
    EXPECT_TRUE(Move.MoveMotorFlags[kY]);
    EXPECT_FALSE(Move.MoveMotorFlags[kZ]);
    EXPECT_FALSE(form.CommandBeamOnOff->isEnabled());
    // a second click while the stage moves does nothing
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier,
                      QPoint(800, 500) + form.PictureArea().topLeft());
    EXPECT_FLOAT_EQ(Move.MoveTargetPositions[kX], 29.0f);
    RunMoveToEnd();
    EXPECT_NEAR(RealTime.MotorPositions[kX], 29.0f, 1e-3f);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 65.0f, 1e-3f);
    EXPECT_TRUE(form.CommandBeamOnOff->isEnabled());
    form.TimerStageMapTimer();
    EXPECT_TRUE(RedNear(form.Canvas(), QPointF(218.4, 150)));
}

// A click while the move before it ends (the positions recorded, the beam
// restored) starts nothing and says nothing, as a click during the move.
TEST_F(StageMapTest, AClickWhileAMoveEndsIsPassedOver) {
    Settings.DefaultBlankBeamFlag = false;  // the end asks before unblanking
    FormSTAGEMAP& form = Open();
    const QPoint picture = form.PictureArea().topLeft();
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(210, 150) + picture);
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    bool clicked = false;
    Dialogs().onMessageShown = [&](const ShownMessage&) {
        if (clicked) return;
        clicked = true;
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(800, 500) + picture);
    };
    RunMoveToEnd();
    Dialogs().onMessageShown = nullptr;
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_NEAR(RealTime.MotorPositions[kX], 29.0f, 1e-3f);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 65.0f, 1e-3f);
}

// While the sibling program acquires (process flag 2 set in PROCESS.DAT), a
// click on the map moves nothing: it says why, and the sibling's flag stays.
TEST_F(StageMapTest, AClickWhileTheSiblingAcquiresMovesNothingAndLeavesItsFlag) {
    FormSTAGEMAP& form = Open();
    const float x = RealTime.MotorPositions[kX], y = RealTime.MotorPositions[kY];
    RealtimeProcessFlagsSet(2, 1);  // the sibling program's acquisition
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier,
                      QPoint(210, 150) + form.PictureArea().topLeft());
    RunMoveToEnd();
    EXPECT_FALSE(Shell.MoveInProgress);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith(
        "An acquisition or a move is running (process flag 2 is set in "))
        << qPrintable(messagesText());
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1)) << "the sibling's flag is left as it was";
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kX], x);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kY], y);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[kX], x) << "no move was commanded";
}

TEST_F(StageMapTest, TheFrameFollowsTheMouseThatDragsIt) {
    FormSTAGEMAP& form = Open();
    form.Frame1->move(10, 10);
    const QPoint hold(5, 6);
    QTest::mousePress(form.Frame1, Qt::LeftButton, Qt::NoModifier, hold);
    QMouseEvent drag(QEvent::MouseMove, QPointF(hold + QPoint(300, 200)),
                     form.Frame1->mapToGlobal(QPointF(hold + QPoint(300, 200))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.Frame1, &drag);
    EXPECT_EQ(form.Frame1->pos(), QPoint(310, 210));
    QTest::mouseRelease(form.Frame1, Qt::LeftButton, Qt::NoModifier, hold + QPoint(10, 0));
    EXPECT_EQ(form.Frame1->pos(), QPoint(320, 210));
    EXPECT_FALSE(Shell.MoveInProgress);  // a drag is not a click on the map
}

TEST_F(StageMapTest, TheFaradayButtonTogglesTheBeamAndRereadsThePositions) {
    FormSTAGEMAP& form = Open();
    ASSERT_FALSE(Shell.BeamOnSample);
    MoveBeamChanged();
    EXPECT_EQ(ReadCaption(form.CommandBeamOnOff), "Remove Faraday");
    QTest::mouseClick(form.CommandBeamOnOff, Qt::LeftButton);
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_EQ(ReadCaption(form.CommandBeamOnOff), "Insert Faraday");
    QTest::mouseClick(form.CommandBeamOnOff, Qt::LeftButton);
    EXPECT_FALSE(Shell.BeamOnSample);
}

TEST_F(StageMapTest, ADamagedPictureIsReportedAndTheWindowStaysUsableWithoutAMarker) {
    QByteArray damaged = DemoPicture("MOUNTS6.WMF");
    damaged.truncate(damaged.size() / 2);
    WriteFile(folder.filePath("MOUNTS6.WMF"), damaged);
    FormSTAGEMAP& form = Open();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    const ShownMessage& shown = Dialogs().shownMessages[0];
    EXPECT_EQ(shown.title, "MoveLoadStageMap");
    EXPECT_EQ(shown.buttons, MsgBox::Critical);
    EXPECT_TRUE(shown.text.contains(folder.filePath("MOUNTS6.WMF"))) << qPrintable(shown.text);
    EXPECT_FALSE(form.PictureLoaded());
    form.TimerStageMapTimer();
    form.FormActivate();
    EXPECT_EQ(RedPixels(form.Canvas()), 0);

    // the other picture still loads
    form.ComboStageMap->setCurrentIndex(1);
    form.ComboStageMapClick();
    WaitForPicture(form, Dialogs().shownMessages.size());
    EXPECT_TRUE(form.PictureLoaded());
    form.TimerStageMapTimer();
    EXPECT_GT(RedPixels(form.Canvas()), 0);
}

TEST_F(StageMapTest, AFileThatIsNoMetafileAtAllIsReportedTheSameWay) {
    WriteFile(folder.filePath("MOUNTS6.WMF"), "GIF89a not a metafile");
    FormSTAGEMAP& form = Open();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveLoadStageMap");
    EXPECT_FALSE(form.PictureLoaded());
}

TEST_F(StageMapTest, WithoutPicturesTheWindowStaysEmptyAndItsTimerOff) {
    Settings.StageBitMapCount = 0;
    StageMap.CurrentStageBitMap = 0;
    ShowStageMap();
    FormSTAGEMAP& form = StageMapWindow();
    EXPECT_FALSE(form.TimerStageMap->isActive());
    EXPECT_EQ(form.ComboStageMap->count(), 0);
    form.FormActivate();
    form.TimerStageMapTimer();
    EXPECT_EQ(RedPixels(form.Canvas()), 0);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// The picture of one 32,767-point polyline took 78 s to draw in the window,
// which stood frozen meanwhile. It is drawn elsewhere now: the window answers
// the mouse while the drawing goes on, and the drawing ends in the picture or
// in one message naming the file, under the time limit.
TEST_F(StageMapTest, TheWindowAnswersWhileALongPolylineIsDrawnAndTheDrawingEnds) {
    WriteFile(folder.filePath("POLYLINE.WMF"), PolylinePicture(32767));
    Settings.StageBitMapFile[1] = "POLYLINE.WMF";
    ShowStageMap();
    FormSTAGEMAP& form = StageMapWindow();
    const QRect area = form.PictureArea();
    MoveMouse(&form, QPointF(area.width() / 2.0, area.height() / 2.0));
    const bool drawing = !form.PictureLoaded() && Dialogs().shownMessages.isEmpty();
    EXPECT_TRUE(drawing) << "the picture came before the window answered";
    EXPECT_EQ(form.LabelX->text(), " 50");
    EXPECT_EQ(form.LabelY->text(), " 50");

    ASSERT_TRUE(WaitForPicture(form));
    if (!form.PictureLoaded()) {
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
        EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveLoadStageMap");
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(folder.filePath("POLYLINE.WMF")))
            << qPrintable(messagesText());
    }
    // and the window goes on with the other picture
    Dialogs().shownMessages.clear();
    form.ComboStageMap->setCurrentIndex(1);
    form.ComboStageMapClick();
    WaitForPicture(form);
    EXPECT_TRUE(form.PictureLoaded()) << qPrintable(messagesText());
}

// A drawing past the time limit is stopped: one message naming the file, no
// picture and no marker, and the window goes on.
TEST_F(StageMapTest, APictureThatTakesTooLongToDrawEndsInOneMessage) {
    WriteFile(folder.filePath("POLYLINE.WMF"), PolylinePicture(8000));
    Settings.StageBitMapFile[1] = "POLYLINE.WMF";
    const double limit = StagePictureTimeLimit;
    StagePictureTimeLimit = 0.5;
    FormSTAGEMAP& form = Open();
    StagePictureTimeLimit = limit;
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    const ShownMessage& shown = Dialogs().shownMessages[0];
    EXPECT_EQ(shown.title, "MoveLoadStageMap");
    EXPECT_EQ(shown.buttons, MsgBox::Critical);
    EXPECT_EQ(shown.text, "Cannot load the stage map picture " + folder.filePath("POLYLINE.WMF") +
                              ": the metafile takes too long to draw");
    EXPECT_FALSE(form.PictureLoaded());
    form.TimerStageMapTimer();
    EXPECT_EQ(RedPixels(form.Canvas()), 0);

    Dialogs().shownMessages.clear();
    form.ComboStageMap->setCurrentIndex(1);
    form.ComboStageMapClick();
    WaitForPicture(form);
    ASSERT_TRUE(form.PictureLoaded()) << qPrintable(messagesText());
    form.TimerStageMapTimer();
    EXPECT_GT(RedPixels(form.Canvas()), 0);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// A resize scales the image the picture was drawn into once; the metafile is
// not drawn again, at any size.
TEST_F(StageMapTest, AResizeScalesThePictureWithoutDrawingItAgain) {
    FormSTAGEMAP& form = Open();
    ASSERT_TRUE(form.PictureLoaded()) << qPrintable(messagesText());
    const int drawings = form.PictureRenderCount();
    EXPECT_EQ(drawings, 1);
    for (const QSize size : {QSize(420, 300), QSize(1600, 1143), QSize(300, 600)}) {
        SCOPED_TRACE(size.width());
        form.ResizePictureArea(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form.Canvas().size(), size);
        // the picture is there: the canvas is not one colour
        const QImage& canvas = form.Canvas();
        bool varied = false;
        for (int x = 0; x < canvas.width() && !varied; x += 3)
            varied = canvas.pixel(x, canvas.height() / 2) != canvas.pixel(0, 0);
        EXPECT_TRUE(varied);
    }
    EXPECT_EQ(form.PictureRenderCount(), drawings);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// A window closed while its picture is drawn ends the drawing: no stage
// picture program outlives the window that started it.
TEST_F(StageMapTest, NoDrawingOutlivesTheWindow) {
    WriteFile(folder.filePath("POLYLINE.WMF"), PolylinePicture(32767));
    Settings.StageBitMapFile[1] = "POLYLINE.WMF";
    ShowStageMap();
    ASSERT_TRUE(PumpUntil([] { return StagePicturePrograms() == 1; }));
    delete StageMapWindowIfCreated();
    EXPECT_EQ(StagePicturePrograms(), 0);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// The beam button of the map and the one of the move window are one button
// in two places: a click on either takes the beam off the sample or puts it
// on, asks the same question first when the beam current is high, and both
// then show what the next click will do.
TEST_F(StageMapTest, TheBeamButtonOfEitherWindowDoesTheSameAndBothShowIt) {
    FormSTAGEMAP& map = Open();
    FormMOVE& move = OpenMoveWindow();
    ASSERT_FALSE(Shell.BeamOnSample);
    const struct {
        bool cup;
        QPushButton* clicked;
        bool beamOn;
        const char* caption;
    } presses[] = {
        {true, map.CommandBeamOnOff, true, "Insert Faraday"},
        {true, move.CommandBeamOnOff, false, "Remove Faraday"},
        {true, move.CommandBeamOnOff, true, "Insert Faraday"},
        {true, map.CommandBeamOnOff, false, "Remove Faraday"},
        {false, map.CommandBeamOnOff, true, "Blank Beam"},
        {false, move.CommandBeamOnOff, false, "UnBlank Beam"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.clicked == map.CommandBeamOnOff ? "the map's button" : "the move window's");
        Settings.FaradayCupPresent = press.cup;
        QTest::mouseClick(press.clicked, Qt::LeftButton);
        EXPECT_EQ(Shell.BeamOnSample, press.beamOn);
        EXPECT_EQ(ReadCaption(map.CommandBeamOnOff), press.caption);
        EXPECT_EQ(ReadCaption(move.CommandBeamOnOff), press.caption);
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());

    // with a beam current above the safe threshold either button asks first;
    // Cancel leaves the beam off the sample
    Settings.FaradayBeamCurrentSafeThreshold = 50.0f;
    Settings.DefaultBeamCurrent = 100.0f;
    for (QPushButton* button : {map.CommandBeamOnOff, move.CommandBeamOnOff}) {
        Dialogs().resetScripted();
        Dialogs().messageAnswers.push_back(MsgBox::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "RealTimeConfirmFaraday");
        EXPECT_FALSE(Shell.BeamOnSample);
        EXPECT_EQ(ReadCaption(map.CommandBeamOnOff), "UnBlank Beam");
        EXPECT_EQ(ReadCaption(move.CommandBeamOnOff), "UnBlank Beam");
    }
}

// A move started with a click on the map: the move window beside it waits
// with its controls off while the stage moves, and shows where the stage
// arrived once it has; the map marks the arrival without waiting for its
// timer.
TEST_F(StageMapTest, AMoveEndedFromTheMapShowsInTheMoveWindow) {
    FormSTAGEMAP& map = Open();
    FormMOVE& move = OpenMoveWindow();
    map.TimerStageMap->stop();
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier,
                      QPoint(210, 150) + map.PictureArea().topLeft());
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    EXPECT_FALSE(move.CommandGo->isEnabled());
    EXPECT_FALSE(move.CommandBeamOnOff->isEnabled());
    EXPECT_FALSE(move.CommandStage->isEnabled());
    RunMoveToEnd();
    EXPECT_NEAR(move.TextStageTargetPos[0]->text().toFloat(), 29.0f, 1e-3f);
    EXPECT_NEAR(move.TextStageTargetPos[1]->text().toFloat(), 65.0f, 1e-3f);
    EXPECT_TRUE(move.CommandGo->isEnabled());
    EXPECT_TRUE(move.CommandBeamOnOff->isEnabled());
    EXPECT_TRUE(RedNear(map.Canvas(), QPointF(218.4, 150)));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}
