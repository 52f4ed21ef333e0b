#pragma once

#include "settings/dialog/ExcludedAreaList.h"

#include <QDialog>
#include <QImage>

class ExcludedAreaCanvas;
class QLabel;
class QPushButton;

// "屏蔽区域": one camera's excluded rectangles drawn over its still. The
// operator adds, selects, removes and clears rectangles; the caller takes
// areas() when the dialog is accepted ("确定"), and nothing when it is not.
class ExcludedAreaEditor : public QDialog
{
    Q_OBJECT

public:
    // A null still shows a grey stand-in; drawing works all the same.
    ExcludedAreaEditor(int camera, const QList<QRectF> &areas, const QImage &still, QWidget *parent = nullptr);

    QList<QRectF> areas() const { return areas_.areas(); }

private:
    void showState();

    ExcludedAreaList areas_;
    ExcludedAreaCanvas *canvas_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *clearButton_ = nullptr;
};
