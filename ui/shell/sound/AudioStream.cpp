// Streaming one wave sound (see AudioStream.h).
#include "ui/shell/sound/AudioStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/files/Files.h"
#include "platform/window/WinUser.h"
#include "ui/framework/forms/MethodThunk.h"

namespace {

// Plays one wave through a looping device buffer that is refilled as the play cursor moves on. A
// wave stream maps positions in the wave's data to a file or memory image, and the audio stream
// copies those bytes into the buffer behind the cursor. The notification thread touches no audio
// itself: it sends a message to a window on the main thread, whose handler calls Update, so the
// positions and the buffer need no lock. Load a wave before Play, which fills the whole buffer
// before starting the thread. Stop clears Playing before it waits for the thread, so a late refill
// request does nothing.
constexpr UINT RefillMessage = WM_APP + 0x5D1;
// How long a refill request waits for the main thread before it gives up
// (the next interval asks again).
constexpr UINT RefillTimeout = 1000;

// The window on the main thread that runs the refills (made again when the
// window manager was started anew, as tests do).
HWND refillWindow() {
  static HWND window = nullptr;
  // The handle outlives the call, so it is tested before reuse; a destroyed window would leave
  // refill messages unanswered.
  if (window && IsWindow(window)) return window;
  window = CreateUtilityWindow([](TMessage& M) {
    if (M.Msg == RefillMessage) {
      if (auto* stream = reinterpret_cast<TAudioStream*>(M.LParam)) stream->Update();
      M.Result = 1;
      return;
    }
    M.Result = DefWindowProcW(window, M.Msg, M.WParam, M.LParam);
  });
  return window;
}

}  // namespace

// ---- TWaveStream -----------------------------------------------------------------

TWaveStream::TWaveStream(TWaveImage AImage) : Image(std::move(AImage)) {
  // A null image counts as an empty source, so readSource returns before it touches the image or
  // the descriptor.
  SourceSize = Image ? Image->size() : 0;
}

std::unique_ptr<TWaveStream> TWaveStream::OpenFile(const std::string& FileName) {
  DWORD error = 0;
  const int fd = OpenSharedFile(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &error);
  if (fd < 0) return nullptr;
  // The default constructor is private, which rules out make_unique here. From the next line on
  // the wave owns the descriptor and its destructor closes it.
  std::unique_ptr<TWaveStream> wave(new TWaveStream());
  wave->Fd = fd;
  struct stat st{};
  // A failed fstat or an empty file gives size 0, and every later read then returns nothing.
  wave->SourceSize = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return wave;
}

TWaveStream::~TWaveStream() {
  if (Fd >= 0) CloseSharedFile(Fd);
}

std::size_t TWaveStream::readSource(std::uint64_t Offset, void* Buffer, std::size_t Count) const {
  if (Offset >= SourceSize || Count == 0) return 0;
  // Offset is below SourceSize here, so the subtraction cannot wrap. With 1000 bytes, offset 900
  // and a count of 300, 100 are read.
  Count = static_cast<std::size_t>(std::min<std::uint64_t>(Count, SourceSize - Offset));
  if (Image) {
    std::memcpy(Buffer, Image->data() + Offset, Count);
    return Count;
  }
  std::size_t done = 0;
  while (done < Count) {
    // pread takes its own offset, so no file position is kept between calls. An interrupted call
    // is repeated; an error or end of file ends the loop and the caller sees a short count.
    const ssize_t n = pread(Fd, static_cast<char*>(Buffer) + done, Count - done, static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool TWaveStream::ReadHeader() {
  return ReadWaveLayout([this](std::uint64_t Offset, void* Buffer, std::size_t Count) {
    return readSource(Offset, Buffer, Count);
  }, SourceSize, Layout);
}

std::uint64_t TWaveStream::Seek(std::int64_t Offset, int Origin) {
  const std::int64_t size = static_cast<std::int64_t>(Size());
  // Any Origin other than 0 or 1 counts from the end.
  std::int64_t base = Origin == 0 ? 0 : Origin == 1 ? static_cast<std::int64_t>(Position) : size;
  std::int64_t target = base + Offset;
  Position = static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, size));
  return Position;
}

std::size_t TWaveStream::Read(void* Buffer, std::size_t Count) {
  if (Position >= Size()) return 0;
  Count = static_cast<std::size_t>(std::min<std::uint64_t>(Count, Size() - Position));
  // Position counts from the start of the data chunk, so DataOffset turns it into a source offset.
  // Position advances only by what was really read.
  const std::size_t n = readSource(Layout.DataOffset + Position, Buffer, Count);
  Position += n;
  return n;
}

// ---- TDirectSoundBuffer ----------------------------------------------------------

bool TDirectSoundBuffer::CreateBuffer(IDirectSound& Device, const DSBUFFERDESC& Desc) {
  Buffer.reset();
  // An open lock belonged to the buffer just dropped; keeping the count would make Lock refuse the
  // new one.
  lockCount_ = 0;
  std::shared_ptr<IDirectSoundBuffer> made;
  if (Device.CreateSoundBuffer(&Desc, &made) != DS_OK || !made) return false;
  Buffer = made;
  Caps = DSBCAPS{sizeof(DSBCAPS), 0, 0, 0, 0};
  Buffer->GetCaps(&Caps);
  Buffer->GetFormat(&Format, sizeof Format, nullptr);
  return true;
}

DWORD TDirectSoundBuffer::GetPlayPosition() {
  DWORD play = 0, write = 0;
  if (Buffer) Buffer->GetCurrentPosition(&play, &write);
  return play;
}

bool TDirectSoundBuffer::Lock(DWORD Offset, DWORD Count, void*& Region1, DWORD& Bytes1, void*& Region2,
                              DWORD& Bytes2) {
  // One lock at a time: the region fields hold a single pair, which Unlock must hand back
  // unchanged. The second region is used when the range wraps past the buffer's end.
  if (!Buffer || lockCount_ != 0) return false;
  if (Buffer->Lock(Offset, Count, &region1_, &bytes1_, &region2_, &bytes2_, 0) != DS_OK) return false;
  Region1 = region1_;
  Bytes1 = bytes1_;
  Region2 = region2_;
  Bytes2 = bytes2_;
  lockCount_ = 1;
  return true;
}

void TDirectSoundBuffer::Unlock() {
  if (!Buffer || lockCount_ == 0) return;
  Buffer->Unlock(region1_, bytes1_, region2_, bytes2_);
  lockCount_ = 0;
}

void TDirectSoundBuffer::PlayLooping() {
  if (Buffer) Buffer->Play(0, 0, DSBPLAY_LOOPING);
}

// ---- TAudioStreamNotify ----------------------------------------------------------

TAudioStreamNotify::TAudioStreamNotify(TAudioStream& Stream) : stream_(Stream) {
  // A quarter of the buffer's length, at most 50 ms: 8192 / 4 is 2048, so 50 is used.
  Interval = std::min<std::uint32_t>(Stream.BufferLength / 4, 50);
  const HWND window = refillWindow();
  thread_ = std::thread([this, window] {
    for (;;) {
      {
        // The guard ends with this block, before the message is sent. Update may call Signal on
        // the main thread while this thread waits for the reply, and Signal needs the same mutex.
        std::unique_lock<std::mutex> guard(lock_);
        if (wake_.wait_for(guard, std::chrono::milliseconds(Interval), [this] { return signalled_; })) break;
      }
      DWORD_PTR result = 0;
      SendMessageTimeoutW(window, RefillMessage, 0, reinterpret_cast<LPARAM>(&stream_), SMTO_NORMAL, RefillTimeout,
                          &result);
    }
    finished_ = true;
  });
}

void TAudioStreamNotify::Signal() {
  std::lock_guard<std::mutex> guard(lock_);
  signalled_ = true;
  wake_.notify_all();
}

TAudioStreamNotify::~TAudioStreamNotify() {
  Signal();
  // The thread may be waiting for a refill on this thread: answer it.
  while (!finished_) {
    MSG m;
    // PeekMessageW delivers messages sent from other threads even though it removes nothing from
    // the queue. Without it the thread would stay blocked until its send timed out.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
}

// ---- TAudioStream ----------------------------------------------------------------

TAudioStream::TAudioStream(std::shared_ptr<IDirectSound> Device) : device_(std::move(Device)) {}

TAudioStream::~TAudioStream() { Stop(); }

bool TAudioStream::LoadFromMemory(TWaveImage Image) {
  auto wave = std::make_unique<TWaveStream>(std::move(Image));
  const bool ok = wave->ReadHeader();
  SetWaveStream(std::move(wave));
  return ok;
}

bool TAudioStream::LoadFromFile(const std::string& FileName) {
  std::unique_ptr<TWaveStream> wave = TWaveStream::OpenFile(FileName);
  if (!wave || !wave->ReadHeader()) {
    SetWaveStream(std::make_unique<TWaveStream>(nullptr));
    return false;
  }
  SetWaveStream(std::move(wave));
  return true;
}

void TAudioStream::SetWaveStream(std::unique_ptr<TWaveStream> AWave) {
  Wave = std::move(AWave);
  if (!Wave || Wave->Size() == 0) return;
  Stop();
  WritePosition = 0;
  PlayedPosition = 0;
  ReadPosition = 0;
  Failed = false;
  // 64-bit: a rate that passes the format check cannot overflow, and a
  // broken one gives no buffer.
  const std::uint64_t size = static_cast<std::uint64_t>(Wave->Format().nAvgBytesPerSec) * BufferLength / 1000;
  // For 176400 bytes a second, 8192 ms give 1445068 bytes.
  BufferSize = static_cast<DWORD>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
  if (!device_ || !Wave->Layout.Playable() || BufferSize == 0) return;
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  // Global focus keeps the sound audible when another application is in front; the position flag
  // asks for a more exact play cursor, on which Update's arithmetic rests.
  desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                 DSBCAPS_GETCURRENTPOSITION2;
  desc.dwBufferBytes = BufferSize;
  desc.lpwfxFormat = &Wave->Format();
  Buffer.CreateBuffer(*device_, desc);
}

bool TAudioStream::Play() {
  if (Size() == 0 || !HasBuffer()) return false;
  // Set before Restart, which otherwise only stores the position and returns without filling.
  Playing = true;
  if (!Restart(PlayedPosition)) return false;
  Notify = std::make_unique<TAudioStreamNotify>(*this);
  return Playing;
}

bool TAudioStream::Restart(std::uint64_t Position) {
  if (Size() == 0) return false;
  const std::uint64_t block = std::max<WORD>(1, Wave->Format().nBlockAlign);
  // Size is not 0 here, so Size - 1 cannot wrap. With 1000 bytes and blocks of 4, position 1000
  // becomes 999, then 996, so playing starts on a whole sample frame.
  Position = std::min(Position, Size() - 1);
  Position -= Position % block;
  PlayedPosition = Position;
  if (!Playing) return true;
  if (Buffer.Buffer) Buffer.Buffer->Stop();
  WritePosition = 0;
  ReadPosition = Position;
  // A complete fill brings WritePosition round to 0, level with the cursor set below; Update then
  // finds nothing free until the cursor moves.
  if (!fill(BufferSize)) {
    Stop();
    Failed = true;
    return false;
  }
  if (Buffer.Buffer) {
    Buffer.Buffer->SetCurrentPosition(0);
    Buffer.PlayLooping();
  }
  return true;
}

void TAudioStream::Stop() {
  if (Playing) {
    Playing = false;
    if (Buffer.Buffer) Buffer.Buffer->Stop();
  }
  // Destroying the notifier waits for its thread. It runs even when Playing is already false,
  // because Update ends a sound by signalling alone.
  Notify.reset();
}

void TAudioStream::Update() {
  if (!Playing) return;
  if (PlayedPosition < Size()) {
    const DWORD cursor = Buffer.GetPlayPosition();
    std::int64_t free = static_cast<std::int64_t>(cursor) - WritePosition;
    // The cursor has wrapped. With a buffer of 1000, WritePosition 900 and cursor 100, -800
    // becomes 200 bytes to refill.
    if (cursor < WritePosition) free += BufferSize;
    if (free >= 1) {
      if (!fill(static_cast<DWORD>(free))) {
        // The wave could not be read any more: the sound ends here.
        Failed = true;
        Playing = false;
        if (Buffer.Buffer) Buffer.Buffer->Stop();
        // Only signal: the thread may be waiting for this very call to return, so joining it here
        // would stall both.
        if (Notify) Notify->Signal();
        return;
      }
      PlayedPosition = std::min<std::uint64_t>(PlayedPosition + static_cast<std::uint64_t>(free), Size());
    }
  }
  if (PlayedPosition >= Size()) {
    // Played once: stop; the thread ends and the manager frees the stream.
    Playing = false;
    if (Buffer.Buffer) Buffer.Buffer->Stop();
    if (Notify) Notify->Signal();
  }
}

bool TAudioStream::fill(DWORD Count) {
  const std::int64_t remaining = static_cast<std::int64_t>(Size()) - static_cast<std::int64_t>(ReadPosition);
  if (remaining <= 0) return fillSilence(Count);
  // With 100 bytes left and a Count of 250, 100 bytes of data are followed by 150 of silence.
  // ReadPosition then lies past Size, so remaining turns negative and later fills are silence
  // only.
  if (remaining < Count) return fillData(static_cast<DWORD>(remaining)) && fillSilence(Count - static_cast<DWORD>(remaining));
  return fillData(Count);
}

bool TAudioStream::fillData(DWORD Count) {
  void* r1 = nullptr;
  void* r2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!Buffer.Lock(WritePosition, Count, r1, n1, r2, n2)) return true;  // refused: the next refill tries again
  Wave->Seek(static_cast<std::int64_t>(ReadPosition), 0);
  const bool ok = Wave->Read(r1, n1) == n1 && (n2 == 0 || Wave->Read(r2, n2) == n2);
  // Unlock comes before the result is checked; a lock left open would make every later Lock fail.
  // After a short read both positions stay where they were.
  Buffer.Unlock();
  if (!ok) return false;
  ReadPosition += n1 + n2;
  WritePosition = static_cast<DWORD>((static_cast<std::uint64_t>(WritePosition) + n1 + n2) % BufferSize);
  return true;
}

bool TAudioStream::fillSilence(DWORD Count) {
  void* r1 = nullptr;
  void* r2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!Buffer.Lock(WritePosition, Count, r1, n1, r2, n2)) return true;
  // 8-bit wave samples are unsigned with their midpoint at 0x80; wider ones are signed, with
  // silence at 0.
  const int silence = Wave->Format().wBitsPerSample == 8 ? 0x80 : 0;
  std::memset(r1, silence, n1);
  if (r2 && n2) std::memset(r2, silence, n2);
  Buffer.Unlock();
  ReadPosition += n1 + n2;
  WritePosition = static_cast<DWORD>((static_cast<std::uint64_t>(WritePosition) + n1 + n2) % BufferSize);
  return true;
}

// ---- TDXSound --------------------------------------------------------------------

TDXSound::TDXSound(std::shared_ptr<IDirectSound> Device) : Stream(std::make_unique<TAudioStream>(Device)) {
  // The stream received a copy of the pointer, so Device is still usable here. Without a device
  // the stream never gets a buffer and Play returns false.
  if (Device) Device->SetCooperativeLevel(nullptr, DSSCL_EXCLUSIVE);
}
