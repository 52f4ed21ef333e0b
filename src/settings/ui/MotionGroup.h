#pragma once

#include <QGroupBox>
#include <QImage>

#include <functional>

class MotionSettingsControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The latest picture of camera 1..4; a null picture when there is none.
using CameraStill = std::function<QImage(int camera)>;

// The settings dialog's group "移动侦测": detection on or off, its
// sensitivity, and each camera's excluded areas, edited over its still.
// Every change is saved at once.
class MotionGroup : public QGroupBox
{
    Q_OBJECT

public:
    MotionGroup(MotionSettingsControl &control, CameraStill stillOfCamera, QWidget *parent = nullptr);

private:
    void editExcludedAreas();
    int chosenCamera() const;
    void showState();

    MotionSettingsControl &control_;
    CameraStill stillOfCamera_;

    QCheckBox *enabledBox_ = nullptr;
    QComboBox *sensitivityChoice_ = nullptr;
    QComboBox *cameraChoice_ = nullptr;
    QPushButton *excludedAreasButton_ = nullptr;
    QLabel *excludedCount_ = nullptr;
};
