#pragma once
// A private CUPS server for the tests (configuration, socket, spool and logs
// in a folder of its own under /tmp) with one queue, "Test", whose device is
// a file. Its filter keeps each job's PDF and the options it arrived with, so
// that a test reads back what one print sent.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/printing/PdfTools.h"

extern char** environ;

namespace printtest {

inline const char* const cupsd = "/usr/sbin/cupsd";

// A queue of A4, A5 and US Letter paper with half-inch margins, two-sided
// printing and a choice of colour, whose jobs pass unchanged to its device
// through a filter that copies them and keeps each job's PDF and options
// apart (FILTER stands for its path: no filters are installed with the
// server itself).
inline const char* const ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEST.PPD"
*Manufacturer: "Test"
*Product: "(Test)"
*ModelName: "Test file printer"
*ShortNickName: "Test file printer"
*NickName: "Test file printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 FILTER"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]/ImagingBBox null>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "36 36 559 806"
*ImageableArea A5/A5: "36 36 384 559"
*ImageableArea Letter/US Letter: "36 36 576 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*PaperDimension Letter/US Letter: "612 792"
*OpenUI *Duplex/Two-Sided: PickOne
*OrderDependency: 20 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel Gray/Grayscale: "<</cupsColorSpace 0>>setpagedevice"
*ColorModel RGB/Color: "<</cupsColorSpace 1>>setpagedevice"
*CloseUI: *ColorModel
)ppd";

class TPrivateCups {
 public:
  TPrivateCups() = default;
  TPrivateCups(const TPrivateCups&) = delete;
  TPrivateCups& operator=(const TPrivateCups&) = delete;
  ~TPrivateCups() {
    Stop();
    std::error_code ec;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
  }

  // Starts the server; false with the reason when it cannot run here.
  bool Start(std::string& Why) {
    namespace fs = std::filesystem;
    if (!fs::exists(cupsd)) {
      Why = std::string(cupsd) + " is not installed";
      return false;
    }
    // A short folder: the socket's path must fit a socket address. One a
    // process (the CUPS library keeps the server it read first), so one
    // server at a time.
    Dir = fs::path("/tmp") / ("qcups-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "out", "bin"})
      fs::create_directories(Dir / sub);
    // The server writes the job as its own user.
    for (const char* sub : {"tmp", "out"}) fs::permissions(Dir / sub, fs::perms::all | fs::perms::sticky_bit);
    Output = Dir / "out" / "job.pdf";
    const std::string d = Dir.string();
    write(Dir / "cups-files.conf", "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                                       "/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
                                       "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                                       "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\nUser lp\nGroup lp\n"
                                       "SystemGroup root\n");
    write(Dir / "cupsd.conf", "Listen " + d + "/cups.sock\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                  "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                  "</Location>\n");
    const fs::path filter = Dir / "bin" / "copy";
    write(filter, "#!/bin/sh\nout=" + (Dir / "out").string() +
                      "\nprintf '%s\\n' \"$5\" > \"$out/options-$1.txt\"\n"
                      "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi | tee \"$out/job-$1.pdf\"\n");
    fs::permissions(filter, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string description = ppd;
    description.replace(description.find("FILTER"), 6, filter.string());
    write(Dir / "ppd" / "Test.ppd", description);
    write(Dir / "printers.conf", "<DefaultPrinter Test>\nInfo Test printer\nMakeModel Test file printer\n"
                                 "DeviceURI file://" + Output.string() + "\nState Idle\nAccepting Yes\nShared No\n"
                                 "</DefaultPrinter>\n");
    std::string conf = (Dir / "cupsd.conf").string(), files = (Dir / "cups-files.conf").string();
    std::string program = cupsd, foreground = "-f", c = "-c", s = "-s";
    char* argv[] = {program.data(), foreground.data(), c.data(), conf.data(), s.data(), files.data(), nullptr};
    if (posix_spawn(&Server, cupsd, nullptr, nullptr, argv, environ) != 0) {
      Server = 0;
      Why = "the private CUPS server could not be started";
      return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(Socket()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!fs::exists(Socket())) {
      Why = "the private CUPS server did not start";
      return false;
    }
    return true;
  }
  // Stops the server (at once; its queue is gone).
  void Stop() {
    if (Server <= 0) return;
    kill(Server, SIGTERM);
    int status = 0;
    waitpid(Server, &status, 0);
    Server = 0;
  }
  std::filesystem::path Socket() const { return Dir / "cups.sock"; }
  std::string ErrorLog() const { return readFile(Dir / "log" / "error_log"); }

  // The next job the queue received: its PDF once complete (empty after Seconds).
  std::filesystem::path NextJob(int Seconds = 30) {
    namespace fs = std::filesystem;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& e : fs::directory_iterator(Dir / "out")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("job-", 0) != 0 || Seen.count(e.path())) continue;
        const std::string pages = run("pdfinfo '" + e.path().string() + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
        if (pages.empty()) continue;
        Seen.insert(e.path());
        return e.path();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  // The options a job arrived with ("name=value" separated by spaces).
  std::string Options(const std::filesystem::path& Job) const {
    return readFile(Dir / "out" / ("options-" + Job.stem().string().substr(4) + ".txt"));
  }

  std::filesystem::path Dir, Output;

 private:
  pid_t Server = 0;
  std::set<std::filesystem::path> Seen;
  static void write(const std::filesystem::path& File, const std::string& Text) {
    std::ofstream(File, std::ios::binary) << Text;
  }
  static std::string readFile(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace printtest
