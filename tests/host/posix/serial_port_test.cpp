// COM1: through the POSIX backend, with a pseudo-terminal standing in for
// the serial port.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/posix_file_system.h"
#include "support/raised.h"
#include "textfile/file_table.h"
#include "support/read_line.h"

namespace tolmar {
namespace {

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master_, &port_, nullptr, nullptr, nullptr), 0);
        ::tcgetattr(port_, &before_);
    }
    void TearDown() override {
        ::close(master_);
        ::close(port_);
    }
    termios portSettings() const {
        termios now{};
        ::tcgetattr(port_, &now);
        return now;
    }

    int master_ = -1;
    int port_ = -1;
    termios before_{};
};

TEST_F(SerialPort, TakenRawReadAndGivesUpWith24WhenNothingComes) {
    // A short time, so that the test does not wait the real one.
    host::PosixFileSystem fileSystem(host::SerialPorts{{::ttyname(port_), "/nonexistent/ttyS1"}, 200});
    textfile::FileTable files(fileSystem);
    files.openForReading(1, "COM1:");

    const termios taken = portSettings();
    EXPECT_EQ(taken.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(taken.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(taken.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(taken.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(::cfgetispeed(&taken), static_cast<speed_t>(B9600));

    // What the port sends is read; a CR ends the line at once.
    ASSERT_EQ(::write(master_, "AB\rC", 4), 4);
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "AB");
    // The port stops answering inside a line.
    EXPECT_EQ(testing::raised([&] { tolmar::testing::readLine(files, 1); }), 24);
    EXPECT_TRUE(files.isOpen(1));

    files.closeAll();
    const termios after = portSettings();
    EXPECT_EQ(after.c_lflag, before_.c_lflag) << "the port's own settings given back";
    EXPECT_EQ(after.c_cflag, before_.c_cflag);

    // A port that is not there.
    EXPECT_EQ(testing::raised([&] { files.openForReading(2, "COM2:"); }), 68);
}

TEST_F(SerialPort, APlaceThatIsNoPortIsNoSuchUnit) {
    // Something that is no serial port at the port's place: no such unit.
    host::PosixFileSystem fileSystem(host::SerialPorts{{"/dev/null", "/dev/null"}, 200});
    textfile::FileTable files(fileSystem);
    EXPECT_EQ(testing::raised([&] { files.openForReading(1, "COM1:"); }), 68);
    EXPECT_FALSE(files.isOpen(1));
}

}  // namespace
}  // namespace tolmar
