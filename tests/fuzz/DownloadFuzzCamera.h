#pragma once

#include "DownloadFileThread.h"
#include "FuzzCheck.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// What the download fuzz targets share: a loopback listener that plays the
// camera, the settings pointing at it, the thread under test and the folder
// it stores into. Set up once, in LLVMFuzzerInitialize; aborts when the
// target runs outside tests/isolate.sh or cannot listen.
struct DownloadFuzzCamera
{
    int listener = -1;
    DownloadFileThread* thread = nullptr;
    QString dcim;

    void setUp(const char* target, int idleLimitMs)
    {
        if (!TestEnvironment::isIsolated()) {
            std::fprintf(stderr, "%s runs only under tests/isolate.sh\n", target);
            std::abort();
        }
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        TestEnvironment::writeLoopbackSettings({ntohs(address.sin_port), 9, 9});
        FUZZ_CHECK(Settings::current().cameraPort == ntohs(address.sin_port));
        thread =
            new DownloadFileThread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                                   TestEnvironment::downloadFolder());
        // A body of no known size comes near no reserve of the machine's disk.
        thread->options = TestDisk::ample();
        thread->options.idleTimeoutMs = idleLimitMs;
        dcim = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/";
    }
};
