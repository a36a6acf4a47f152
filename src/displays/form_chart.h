#pragma once
// The strip chart window: one row per scaler with its check box, count
// interval, graph and two scroll bars (the right edge and the width of the
// visible point range), and the Start, Stop, Close, Export Data and Print
// buttons. The acquisition itself runs from the main window's real-time
// timer (chart_acquisition.h).

#include <QDialog>
#include <array>

class QCheckBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

class FormCHART : public QDialog {
    Q_OBJECT
  public:
    explicit FormCHART(QWidget* parent = nullptr);
    ~FormCHART() override;

    static constexpr int kRows = 9;
    std::array<QCheckBox*, kRows> CheckEnabled{};
    std::array<QLabel*, kRows> LabelCountTime{};
    std::array<QLineEdit*, kRows> TextCountTime{};
    std::array<QCustomPlot*, kRows> GraphChart{};
    std::array<QScrollBar*, kRows> HScrollChart{};
    std::array<QScrollBar*, kRows> VScrollChart{};
    std::array<QWidget*, kRows> Row{};
    QPushButton* CommandStart = nullptr;
    QPushButton* CommandStop = nullptr;
    QPushButton* CommandClose = nullptr;
    QPushButton* CommandExport = nullptr;
    QPushButton* CommandPrint = nullptr;
    QLabel* LabelXPos = nullptr;
    QLabel* LabelYPos = nullptr;

    // number of graph rows shown: the scalers, at least three
    int visibleRows() const;

    // Draws graph `row` (0..8) over its x range, with the points held.
    void redrawGraph(int row);
    // Enlarges (true) or restores (false) graph `row`.
    void ChartToggleGraph(bool enlarge, int row);
    // The x range the graph of `row` shows now.
    int64_t leftEdge(int row) const;
    int64_t rightEdge(int row) const;
    // Sets the x range to end at `right`, keeping the scroll bar in step.
    void showRangeEndingAt(int row, int64_t right);

    // the mouse read-out for a point (x, y) of graph `row`
    void showPointerPosition(int row, double x, double y);

    // the user pressed Stop
    void CommandStopClick();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    void buildRow(int row);
    void hScrollChanged(int row, int value);
    void vScrollChanged(int row, int value);
    void graphClicked(int row);

    std::array<int64_t, kRows> left_{};
    std::array<int64_t, kRows> right_{};
    bool enlarged_ = false;
    bool settingScroll_ = false;
};

// The one chart window of the program (created on first use, with the
// layout of the configured scalers).
FormCHART& ChartWindow();
bool ChartWindowExists();
void DestroyChartWindow();

// ChartUpdateForm: while running only Stop is enabled; otherwise the reverse.
void ChartUpdateForm();
// Window load: intervals, visible points, the normal layout of every graph.
void ChartLoadForm(FormCHART& form);
// ChartInitGraph: clears and sets up the graph of `scaler` (1..9).
void ChartInitGraph(int scaler);
// ChartUpdateGraph: appends the counts as the next point of `scaler`.
void ChartUpdateGraph(int scaler, float counts);
// ChartUnLoadGraph: releases every graph's data (window unload, and Start,
// so that no graph carries points of an earlier run).
void ChartUnLoadGraph();
