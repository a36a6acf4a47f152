#pragma once
// The rows of MOTORS.DAT, SCALERS.DAT and DETECTORS.DAT: each holds one item
// per motor (or scaler) and then a comment item. Each item is tested as soon
// as it is read, so the first bad item stops the reader with the number of its
// row; in debug mode every row read is echoed to the log (each value
// right-aligned in 8 characters, two blanks, the comment) after a header.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>

#include "shell/free_format_reader.h"

// The test of a row whose items need none.
inline constexpr auto NoTest = [](int, const auto&) { return QString(); };

class TableRows {
  public:
    // `path` names the file in failure messages; `columns` is the number of
    // motors or scalers (it must fit the tables); `header` opens the echo
    // ("Motors Configuration Information:").
    TableRows(FreeFormatReader& input, QString procedure, QString path, int columns,
              const QString& header);

    int columns() const { return columns_; }
    // The row being read, counted from 1.
    int row() const { return row_; }
    const QString& path() const { return path_; }

    // stem + path + " on line " + row, the row written with its leading blank.
    QString message(const QString& stem) const;

    // Reads the next row into values[1..columns]. After each item
    // test(column, value) may adjust the value and returns the failure text
    // (empty when the item passes); a failure is reported as a warning titled
    // with the reader's name, sets ErrorFlag, and the result is false.
    template <class T, std::size_t N, class Test>
    bool read(std::array<T, N>& values, Test&& test) {
        if (columns_ >= static_cast<int>(N)) tooManyColumns();
        ++row_;
        echo_.clear();
        for (int column = 1; column <= columns_; ++column) {
            T value = item<T>();
            const QString failure = test(column, value);
            if (!failure.isEmpty()) {
                fail(failure);
                return false;
            }
            values[static_cast<std::size_t>(column)] = value;
        }
        endRow();
        return true;
    }

    // A row that is read and tested but not kept.
    template <class T, class Test>
    bool skip(Test&& test) {
        std::array<T, kMaxColumns + 1> values{};
        return read(values, test);
    }

    static constexpr int kMaxColumns = 16;

  private:
    template <class T>
    T item();
    void endRow();
    void fail(const QString& text) const;
    [[noreturn]] void tooManyColumns() const;

    FreeFormatReader& input_;
    QString procedure_;
    QString path_;
    int columns_;
    int row_ = 0;
    QStringList echo_;
};

template <>
int16_t TableRows::item<int16_t>();
template <>
float TableRows::item<float>();
template <>
double TableRows::item<double>();
template <>
QString TableRows::item<QString>();
