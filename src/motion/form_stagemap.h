#pragma once
// The stage map ("Stage Map (click to move)"): a picture of the sample holder
// (one of the configured .WMF stage pictures) with the X/Y stage position
// marked by a red circle once a second, the stage coordinates under the mouse
// pointer, and a click that moves the stage there through the move engine. A
// small frame, which the mouse can drag about, holds the picture selector,
// the Faraday button and the two read-outs. The frame starts in a strip of
// its own at the window's left, beside the picture, so that it hides no mount;
// the picture area is the rest of the window, and its coordinates (the
// marker's, the mouse's) start at the area's top-left corner.

#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QPointF>
#include <QRect>

#include "motion/stage_map_math.h"
#include "motion/stage_map_picture.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

struct StageMapState {
    // 1-based index of the picture on display; 0 when there are no pictures
    int16_t CurrentStageBitMap = 0;
    // the window position of the marker drawn last; (0, 0) is none
    QPointF StageMapLastMarker;
};

inline StageMapState StageMap;

// The frame that the mouse drags about inside the window.
class StageMapFrame : public QGroupBox {
    Q_OBJECT
  public:
    using QGroupBox::QGroupBox;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    bool dragging_ = false;
    QPoint offset_;  // the pointer's position inside the frame when the drag began
};

class FormSTAGEMAP : public QDialog {
    Q_OBJECT
  public:
    explicit FormSTAGEMAP(QWidget* parent = nullptr);
    ~FormSTAGEMAP() override;

    StageMapFrame* Frame1 = nullptr;
    QComboBox* ComboStageMap = nullptr;
    QPushButton* CommandBeamOnOff = nullptr;
    QLabel* LabelX = nullptr;
    QLabel* LabelY = nullptr;
    QTimer* TimerStageMap = nullptr;

    // Activation: the enables, then (no move or chart running) the positions
    // read from the instrument and the marker drawn.
    void FormActivate();
    // One tick of the one-second timer: the marker at the last known position.
    void TimerStageMapTimer();
    void CommandBeamOnOffClick();
    void ComboStageMapClick();

    // What the picture area shows: the picture with the marker drawn on it.
    const QImage& Canvas() const { return canvas_; }
    // Where the picture area lies in the window: right of the frame's strip.
    QRect PictureArea() const;
    // Sizes the window so that its picture area is `area`.
    void ResizePictureArea(const QSize& area);
    bool PictureLoaded() const { return picture_.isLoaded(); }
    // How often a picture has been drawn from its metafile (each time by a
    // stage picture program of its own); paints and resizes only scale it.
    int PictureRenderCount() const { return picture_.drawingsStarted(); }
    // The picture area's size and the current picture's edges.
    StageMapGeometry Geometry() const;

    // Loads the current picture (MoveLoadStageMap's work on this window): a
    // file that cannot be read or is no metafile fails at once; the picture
    // itself comes when it is drawn, and a drawing that fails or takes too
    // long is reported then, under the same title.
    void LoadPicture();
    // The frame's strip grows with the picture names it lists.
    void FitFrame();
    // Erases the last marker and draws the new one at window position (wx, wy).
    void DrawMarker(double wx, double wy);

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void renderCanvas();
    void pictureDrawn(bool ok, const QString& error);
    // The strip at the left that the frame starts in, as wide as the frame.
    void placeFrame();
    StageMapPicture picture_;
    // the picture alone, whose pixels take the place of an erased marker
    QImage background_;
    QImage canvas_;
    // the picture file being drawn
    QString picturePath_;
    int pictureLeft_ = 0;
    bool inTick_ = false;
};

// The stage map, made (and loaded) on first use.
FormSTAGEMAP& StageMapWindow();
FormSTAGEMAP* StageMapWindowIfCreated();
// The Stage buttons of the move and position windows.
void ShowStageMap();
// The move window's Stage button opens the stage map.
void InstallStageMapLinks();

void MoveLoadStageMapList();
void MoveLoadStageMap();
// Mode 1: window (wx, wy) to stage (sx, sy); mode 2: stage to window.
void MoveStageMapConvert(int16_t mode, float& wx, float& wy, float& sx, float& sy);
void MoveStageMapCurrent(float wx, float wy);
// Starts a stage move to (sx, sy) through the move engine.
void MoveStageMapMove(float sx, float sy);
