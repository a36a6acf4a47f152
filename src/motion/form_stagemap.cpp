/*
 * The stage map window shows a stage picture scaled into a picture area to the right of a
 * draggable frame strip, which holds the picture list, the beam button and the X/Y readouts.
 * Moving the mouse over the picture shows stage coordinates, a click starts an X/Y stage move, and
 * a red circle marks the last known stage position. MoveLoadStageMapList fills the list, and
 * MoveLoadStageMap sizes the area to the stage's proportions before LoadPicture starts the picture
 * load, whose end arrives in pictureDrawn. The window is a single instance, and the free Move*
 * procedures reach it through StageMapWindowIfCreated, doing nothing before it exists. canvas_ is
 * background_ plus the marker; the one-second timer and the engine's positionsRead announcement
 * redraw the marker.
 */
#include "motion/form_stagemap.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "motion/beam_button.h"
#include "motion/form_move.h"
#include "motion/move_engine.h"
#include "motion/move_events.h"
#include "motion/stage_picture_raster.h"
#include "realtime/realtime.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"

namespace {

// The single window: set by the constructor, cleared by its destructor, made on demand by
// StageMapWindow.
FormSTAGEMAP* stageMapWindow = nullptr;

// a stage picture larger than this is not a stage picture
constexpr qint64 kLargestPicture = 64 * 1024 * 1024;

// While this holds, a click starts no move and activation reads no positions.
bool MovingOrCounting() {
    return Shell.MoveInProgress || Move.MoveEnding || Shell.ChartAcquisitionRunning;
}

// The chosen picture's number, 1 to min(StageBitMapCount, MaxStageBitMaps), else 0, which
// everywhere here means no map; e.g. count 3 with CurrentStageBitMap 4 gives 0.
int CurrentMap() {
    const int map = StageMap.CurrentStageBitMap;
    return map >= 1 &&
                   map <= std::min<int>(Settings.StageBitMapCount, ConfigSettings::MaxStageBitMaps)
               ? map
               : 0;
}

// Draws the marker of the last known X and Y stage position.
void MarkCurrentPosition() {
    // A motor number outside 1..MaxMotors would index MotorPositions out of range, so no marker is
    // drawn.
    if (Settings.XMotor < 1 || Settings.XMotor > MaxMotors || Settings.YMotor < 1 ||
        Settings.YMotor > MaxMotors)
        return;
    float sx = RealTime.MotorPositions[Settings.XMotor];
    float sy = RealTime.MotorPositions[Settings.YMotor];
    float wx = 0.0f, wy = 0.0f;
    // Mode 2 turns stage units into picture-area pixels; a failed conversion shows in
    // Shell.ErrorFlag and leaves the old marker.
    MoveStageMapConvert(2, wx, wy, sx, sy);
    if (Shell.ErrorFlag) return;
    MoveStageMapCurrent(wx, wy);
}

}  // namespace

// A left-button press starts a drag of the frame inside the window; offset_ is where the pointer
// took hold, in frame coordinates. Other buttons go to QGroupBox.
void StageMapFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QGroupBox::mousePressEvent(e);
    dragging_ = true;
    offset_ = e->position().toPoint();
    e->accept();
}

void StageMapFrame::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return QGroupBox::mouseMoveEvent(e);
    // the frame's corner follows the pointer, keeping the pointer where it took hold
    move(mapToParent(e->position().toPoint()) - offset_);
    e->accept();
}

// Release puts the frame at its final spot and ends the drag; any other release goes to QGroupBox.
void StageMapFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (dragging_ && e->button() == Qt::LeftButton) {
        move(mapToParent(e->position().toPoint()) - offset_);
        dragging_ = false;
        e->accept();
        return;
    }
    QGroupBox::mouseReleaseEvent(e);
}

FormSTAGEMAP::FormSTAGEMAP(QWidget* parent) : QDialog(parent) {
    // Registered first, so procedures called later in this constructor already find the window
    // through StageMapWindowIfCreated.
    stageMapWindow = this;
    setObjectName("FormSTAGEMAP");
    setWindowTitle("Stage Map (click to move)");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);

    Frame1 = new StageMapFrame("Stage Bit Map", this);
    Frame1->setObjectName("Frame1");
    Frame1->setAutoFillBackground(true);
    Frame1->setCursor(Qt::SizeAllCursor);
    auto* layout = new QVBoxLayout(Frame1);
    ComboStageMap = new QComboBox(Frame1);
    ComboStageMap->setObjectName("ComboStageMap");
    ComboStageMap->setCursor(Qt::ArrowCursor);
    CommandBeamOnOff = new QPushButton(kInsertFaraday, Frame1);
    CommandBeamOnOff->setObjectName("CommandBeamOnOff");
    CommandBeamOnOff->setAutoDefault(false);
    CommandBeamOnOff->setCursor(Qt::ArrowCursor);
    // wide enough for every caption the button takes, at any font and scale
    int widest = 0;
    // Each caption's size hint is measured in turn; the widest sets the minimum width, so the
    // strip does not change width when the caption changes.
    for (const QString& caption : {kRemoveFaraday, kInsertFaraday, kUnBlankBeam, kBlankBeam}) {
        CommandBeamOnOff->setText(caption);
        widest = std::max(widest, CommandBeamOnOff->sizeHint().width());
    }
    CommandBeamOnOff->setText(kInsertFaraday);
    CommandBeamOnOff->setMinimumWidth(widest);
    // and the picture list for the longest name it holds
    ComboStageMap->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    LabelX = new QLabel(Frame1);
    LabelX->setObjectName("LabelX");
    LabelY = new QLabel(Frame1);
    LabelY->setObjectName("LabelY");
    for (QLabel* label : {LabelX, LabelY}) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        // TwipsToPixels keeps the readouts wide enough at any screen scale.
        label->setMinimumWidth(TwipsToPixels(1200));
    }
    layout->addWidget(ComboStageMap);
    layout->addWidget(CommandBeamOnOff);
    layout->addWidget(LabelX);
    layout->addWidget(LabelY);
    // Sets pictureLeft_ from the frame's width, so PictureArea starts right of the strip.
    placeFrame();

    TimerStageMap = new QTimer(this);
    TimerStageMap->setObjectName("TimerStageMap");
    // A one-second marker refresh, started only when a map is chosen, here or in ShowStageMap.
    TimerStageMap->setInterval(1000);
    connect(TimerStageMap, &QTimer::timeout, this, &FormSTAGEMAP::TimerStageMapTimer);
    connect(CommandBeamOnOff, &QPushButton::clicked, this, &FormSTAGEMAP::CommandBeamOnOffClick);
    // the beam button follows the move engine, and a move's end is marked at once
    MoveFollowBeamButton(CommandBeamOnOff);
    // Marks at once when a move's positions are read, but only once a picture is loaded.
    connect(&MoveNotifier(), &MoveEvents::positionsRead, this, [this] {
        if (CurrentMap() != 0 && picture_.isLoaded()) MarkCurrentPosition();
    });
    connect(ComboStageMap, &QComboBox::activated, this, &FormSTAGEMAP::ComboStageMapClick);
    connect(&picture_, &StageMapPicture::finished, this, &FormSTAGEMAP::pictureDrawn);

    // An initial 9600 by 6400 twip picture area, a 3:2 shape until a map's proportions replace it.
    ResizePictureArea(QSize(TwipsToPixels(9600), TwipsToPixels(6400)));
    renderCanvas();

    // load
    if (CurrentMap() == 0) return;
    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
    MoveLoadStageMapList();
    TimerStageMap->start();
}

// Clears the pointer only if it still names this window.
FormSTAGEMAP::~FormSTAGEMAP() {
    if (stageMapWindow == this) stageMapWindow = nullptr;
}

// Everything right of the strip, full window height; the width is clamped at 0 when the window is
// narrower than the strip.
QRect FormSTAGEMAP::PictureArea() const {
    return QRect(pictureLeft_, 0, std::max(0, width() - pictureLeft_), height());
}

// The window is the strip plus the area, and the area has the window's full height.
void FormSTAGEMAP::ResizePictureArea(const QSize& area) {
    resize(pictureLeft_ + area.width(), area.height());
}

// The strip's edge is the frame's width plus a margin on each side; e.g. a 200 px frame with an 8
// px margin gives pictureLeft_ 216. An unchanged edge resizes nothing.
void FormSTAGEMAP::placeFrame() {
    const int margin = TwipsToPixels(120);
    Frame1->adjustSize();
    Frame1->move(margin, margin);
    const int left = Frame1->width() + 2 * margin;
    if (left == pictureLeft_) return;
    // the picture keeps its size: the window grows or shrinks with the strip
    const QSize area = PictureArea().size();
    pictureLeft_ = left;
    setMinimumHeight(Frame1->height() + 2 * margin);
    resize(pictureLeft_ + area.width(), height());
}

void FormSTAGEMAP::FitFrame() { placeFrame(); }

// With no map the stage edges stay at their defaults, and usable() decides whether conversions may
// run.
StageMapGeometry FormSTAGEMAP::Geometry() const {
    StageMapGeometry g;
    const QRect area = PictureArea();
    g.width = area.width();
    g.height = area.height();
    if (const int map = CurrentMap()) {
        g.xmin = Settings.StageBitMapXmin[map];
        g.xmax = Settings.StageBitMapXmax[map];
        g.ymin = Settings.StageBitMapYmin[map];
        g.ymax = Settings.StageBitMapYmax[map];
    }
    return g;
}

void FormSTAGEMAP::renderCanvas() {
    // expandedTo(1, 1) keeps the image non-empty when the area has no width; with no picture
    // loaded the canvas is plain window colour.
    const QSize area = PictureArea().size().expandedTo(QSize(1, 1));
    background_ = QImage(area, QImage::Format_ARGB32_Premultiplied);
    background_.fill(palette().color(QPalette::Window));
    if (picture_.isLoaded()) {
        // the picture's image scaled to the area: the metafile is not drawn again
        QPainter painter(&background_);
        painter.drawImage(QPoint(0, 0), picture_.image().scaled(area, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
    }
    canvas_ = background_;
    // a fresh canvas holds no marker to erase
    StageMap.StageMapLastMarker = QPointF();
    update();
}

// The old picture is dropped and a blank canvas shown before the new file is read.
void FormSTAGEMAP::LoadPicture() {
    const int map = CurrentMap();
    const QString path = Settings.ApplicationDirectory + Settings.StageBitMapFile[map];
    picture_.clear();
    renderCanvas();
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = "the file cannot be read";
    } else if (file.size() > kLargestPicture) {
        error = "the file is too large for a stage picture";
    } else {
        // The image is made at the size StagePictureImageSize gives for the area; its end arrives
        // in pictureDrawn through the finished signal.
        picture_.load(file.readAll(), StagePictureImageSize(PictureArea().size()), error);
    }
    // A file that cannot be opened, is too large, or whose load did not start ends here with a
    // RuntimeFailure naming the path.
    if (!picture_.isLoading())
        throw RuntimeFailure("Cannot load the stage map picture " + path + ": " + error);
    // Kept for the failure message in pictureDrawn.
    picturePath_ = path;
}

// The canvas is redrawn whether or not the picture came through; a failure is reported through
// ReportRuntimeFailure under the MoveLoadStageMap name.
void FormSTAGEMAP::pictureDrawn(bool ok, const QString& error) {
    renderCanvas();
    if (ok) {
        // the marker at once, not at the next tick
        TimerStageMapTimer();
        return;
    }
    ReportRuntimeFailure(QStringLiteral("MoveLoadStageMap"),
                         "Cannot load the stage map picture " + picturePath_ + ": " + error);
}

// The marker's radius is 1% of the area's width: a 640 px area gives r 6.4, so the restored square
// reaches 9.4 px around the old centre.
void FormSTAGEMAP::DrawMarker(double wx, double wy) {
    const double w = PictureArea().width();
    if (w == 0 || !picture_.isLoaded()) return;
    const double r = w / 100.0;
    constexpr double kPen = 2.0;
    QPainter painter(&canvas_);
    const QPointF last = StageMap.StageMapLastMarker;
    // A zero point means no marker has been drawn since the canvas was made.
    if (last.x() != 0 && last.y() != 0) {
        // the picture's own pixels take the old marker's place, its pen and
        // the pen's smoothed edge included
        const double reach = r + kPen + 1.0;
        const QRect around = QRectF(last - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach))
                                 .toAlignedRect()
                                 .intersected(background_.rect());
        // Source mode copies the background's pixels as they are instead of blending them over the
        // red circle.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(around.topLeft(), background_, around);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setPen(QPen(QColor(255, 0, 0), kPen));
    painter.drawEllipse(QPointF(wx, wy), r, r);
    StageMap.StageMapLastMarker = QPointF(wx, wy);
    update();
}

bool FormSTAGEMAP::event(QEvent* e) {
    // Every activation of the window refreshes enables and the marker.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void FormSTAGEMAP::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // offscreen windows are never activated; showing counts as activation
    if (!e->spontaneous())
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) FormActivate();
        });
}

void FormSTAGEMAP::closeEvent(QCloseEvent* e) {
    // ShowStageMap starts the timer again when the window returns.
    TimerStageMap->stop();
    e->accept();
}

void FormSTAGEMAP::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the picture area is painted from the canvas; the strip is the dialog's own background.
    painter.drawImage(PictureArea().topLeft(), canvas_);
}

void FormSTAGEMAP::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Re-rendered only when the area's size changed; the fresh canvas carries no marker until the
    // next tick or read.
    if (canvas_.size() != PictureArea().size().expandedTo(QSize(1, 1))) renderCanvas();
}

void FormSTAGEMAP::FormActivate() {
    // Enables are set first in every case; positions are read only with no error, nothing moving
    // or counting, and a map chosen.
    RunEventHandler("FormSTAGEMAP_Activate", [] {
        MoveSetEnables();
        if (Shell.ErrorFlag || MovingOrCounting() || CurrentMap() == 0) return;
        RealTimeGetAllPositions();
        if (Shell.ErrorFlag) return;
        MarkCurrentPosition();
    });
}

void FormSTAGEMAP::TimerStageMapTimer() {
    // inTick_ keeps a tick from running again while its marker is still being drawn.
    if (inTick_ || CurrentMap() == 0 || !picture_.isLoaded()) return;
    inTick_ = true;
    MarkCurrentPosition();
    inTick_ = false;
}

void FormSTAGEMAP::mouseMoveEvent(QMouseEvent* e) {
    // Runs without a button held because the constructor turns mouse tracking on.
    if (CurrentMap() == 0 || !Geometry().usable()) return;
    if (e->position().x() < PictureArea().left()) return;  // over the frame's strip
    const QPointF at = e->position() - PictureArea().topLeft();
    float wx = static_cast<float>(at.x());
    float wy = static_cast<float>(at.y());
    float sx = 0.0f, sy = 0.0f;
    // Mode 1 turns picture pixels, measured from the area's corner, into stage units for the
    // readouts.
    MoveStageMapConvert(1, wx, wy, sx, sy);
    if (Shell.ErrorFlag) return;
    LabelX->setText(NumberText(sx));
    LabelY->setText(NumberText(sy));
}

void FormSTAGEMAP::mousePressEvent(QMouseEvent* e) {
    // A click converts the point as mouseMoveEvent does and hands the stage coordinates to
    // MoveStageMapMove.
    RunEventHandler("FormSTAGEMAP_MouseDown", [&] {
        if (MovingOrCounting() || CurrentMap() == 0) return;
        // a click in the frame's strip is no place on the stage
        if (e->position().x() < PictureArea().left()) return;
        const QPointF at = e->position() - PictureArea().topLeft();
        float wx = static_cast<float>(at.x());
        float wy = static_cast<float>(at.y());
        float sx = 0.0f, sy = 0.0f;
        MoveStageMapConvert(1, wx, wy, sx, sy);
        if (Shell.ErrorFlag) return;
        MoveStageMapMove(sx, sy);
    });
}

void FormSTAGEMAP::CommandBeamOnOffClick() {
    RunEventHandler("CommandBeamOnOff_Click", [] {
        // After the beam toggles, every motor position is read again.
        MoveBeamOnOff();
        if (Shell.ErrorFlag) return;
        RealTimeGetAllPositions();
    });
}

void FormSTAGEMAP::ComboStageMapClick() {
    RunEventHandler("ComboStageMap_Click", [this] {
        // The list is 0-based, maps are numbered from 1.
        StageMap.CurrentStageBitMap = static_cast<int16_t>(ComboStageMap->currentIndex() + 1);
        MoveLoadStageMap();
    });
}

FormSTAGEMAP& StageMapWindow() {
    // Made with no parent; its constructor sets stageMapWindow.
    if (!stageMapWindow) new FormSTAGEMAP;
    return *stageMapWindow;
}

FormSTAGEMAP* StageMapWindowIfCreated() { return stageMapWindow; }

void ShowStageMap() {
    FormSTAGEMAP& form = StageMapWindow();
    // Restarts the timer that closeEvent stopped, when a map is chosen.
    if (CurrentMap() != 0 && !form.TimerStageMap->isActive()) form.TimerStageMap->start();
    MiscShowWindow(&form);
}

void InstallStageMapLinks() { MoveLinks.ShowStageMap = ShowStageMap; }

void MoveLoadStageMapList() {
    RunProcedure("MoveLoadStageMapList", [] {
        FormSTAGEMAP* form = StageMapWindowIfCreated();
        if (!form || Settings.StageBitMapCount <= 0) return;
        // Counts above MaxStageBitMaps are cut to it; the list holds the picture file names in map
        // order.
        const int count = std::min<int>(Settings.StageBitMapCount, ConfigSettings::MaxStageBitMaps);
        form->ComboStageMap->clear();
        for (int map = 1; map <= count; ++map)
            form->ComboStageMap->addItem(Settings.StageBitMapFile[map]);
        form->ComboStageMap->setCurrentIndex(StageMap.CurrentStageBitMap - 1);
        // the frame grows with the names; it sits in no layout that would
        form->FitFrame();
        // Reads back the index the list actually took, so the current map matches what the list
        // shows.
        StageMap.CurrentStageBitMap = static_cast<int16_t>(form->ComboStageMap->currentIndex() + 1);
        MoveLoadStageMap();
    });
}

void MoveLoadStageMap() {
    RunProcedure("MoveLoadStageMap", [] {
        FormSTAGEMAP* form = StageMapWindowIfCreated();
        const int map = CurrentMap();
        // The area keeps its width and takes the stage's proportions: 600 px wide with an X span
        // of 20 and a Y span of 10 gives 300 px high; a zero span leaves the size unchanged.
        if (!form || Settings.StageBitMapCount <= 0 || map == 0) return;
        const double across =
            std::fabs(Settings.StageBitMapXmax[map] - Settings.StageBitMapXmin[map]);
        const double down =
            std::fabs(Settings.StageBitMapYmax[map] - Settings.StageBitMapYmin[map]);
        // the picture area keeps the stage's proportions
        const int wide = form->PictureArea().width();
        if (across > 0 && down > 0)
            form->ResizePictureArea(
                QSize(wide, std::max(1, static_cast<int>(std::lround(wide * down / across)))));
        form->LoadPicture();
    });
}

void MoveStageMapConvert(int16_t mode, float& wx, float& wy, float& sx, float& sy) {
    RunProcedure("MoveStageMapConvert", [&] {
        FormSTAGEMAP* form = StageMapWindowIfCreated();
        const StageMapGeometry g = form ? form->Geometry() : StageMapGeometry{};
        // Also thrown when the window has not been made, as the default geometry is used then.
        if (!g.usable())
            throw RuntimeFailure(
                "The stage map has no picture area or its picture's edges coincide");
        if (mode == 1) {
            const StagePoint p = StageMapWindowToStage(g, wx, wy);
            sx = static_cast<float>(p.x);
            sy = static_cast<float>(p.y);
        } else {
            const StagePoint p = StageMapStageToWindow(g, sx, sy);
            wx = static_cast<float>(p.x);
            wy = static_cast<float>(p.y);
        }
    });
}

void MoveStageMapCurrent(float wx, float wy) {
    RunProcedure("MoveStageMapCurrent", [&] {
        // Draws only when the window exists; otherwise nothing happens.
        if (FormSTAGEMAP* form = StageMapWindowIfCreated()) form->DrawMarker(wx, wy);
    });
}

void MoveStageMapMove(float sx, float sy) {
    RunProcedure("MoveStageMapMove", [&] {
        const int16_t x = Settings.XMotor, y = Settings.YMotor;
        // Motor numbers out of range start no move.
        if (x < 1 || x > MaxMotors || y < 1 || y > MaxMotors) return;
        MoveLoadCurrent();
        if (Shell.ErrorFlag) return;
        // After MoveLoadCurrent, the X and Y motors are flagged and given the clicked stage point,
        // then MoveStartMove runs the move.
        Move.MoveMotorFlags[Settings.XMotor] = true;
        Move.MoveMotorFlags[Settings.YMotor] = true;
        Move.MoveTargetPositions[Settings.XMotor] = sx;
        Move.MoveTargetPositions[Settings.YMotor] = sy;
        MoveStartMove();
    });
}
