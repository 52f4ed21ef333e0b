#pragma once

#include "common/NetworkCamera.h"

#include <QFutureWatcher>
#include <QGroupBox>
#include <QImage>

#include <functional>

class NetworkCameraList;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Opens a network camera once and gives its first picture, or a null picture
// and the reason. Runs off the GUI thread; it may take seconds.
using NetworkCameraTest = std::function<QImage(const NetworkCamera &camera, QString *failure)>;

// The settings dialog's group "网络摄像头": the configured cameras, and
// adding, renaming, removing and testing one. Addresses are shown with the
// password masked; the address field is emptied once a camera is added.
class NetworkCameraGroup : public QGroupBox
{
    Q_OBJECT

public:
    NetworkCameraGroup(NetworkCameraList &list, NetworkCameraTest test, QWidget *parent = nullptr);

private:
    void showList(int selectedRow);
    void addCamera();
    void renameCamera();
    void removeCamera();
    void testCamera();
    void showTestResult();

    NetworkCameraList &list_;
    NetworkCameraTest test_;
    QFutureWatcher<std::pair<QImage, QString>> testWatcher_;

    QListWidget *cameraList_ = nullptr;
    QLineEdit *nameField_ = nullptr;
    QLineEdit *addressField_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *renameButton_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *testButton_ = nullptr;
    QLabel *testResult_ = nullptr;
};
