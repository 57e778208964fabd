/*
 * Gives the viewer's tests something to download from: an nginx server with pictures and
 * redirects, and a socket that accepts connections but never answers. One shared RemotePeers
 * object owns both, along with a temporary folder for the server's files and log. Each peer starts
 * on first request, and a global test environment stops them after the last test. StartNginx has
 * to succeed before the Http and Https addresses lead anywhere.
 */
#include "RemotePeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace {

class PeersEnvironment : public ::testing::Environment {
public:
  // Get creates the object if no test has used it, so even then a folder is made and removed
  // again.
  void TearDown() override { RemotePeers::Get().StopAll(); }
};

// Registered during static initialization, before the tests run. googletest takes ownership of the
// environment, so it must not be deleted here.
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeersEnvironment);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Little-endian, as BMP headers need: 54 becomes the bytes 36 00 00 00 in hex.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. At 32 bits a
// pixel the rows need no padding, so 40 by 300 gives 54 + 48000 = 48054 bytes.
std::string SolidBmp(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  uint32_t pixels = static_cast<uint32_t>(width) * height * 4;
  std::string out = "BM";
  Put32(out, 54 + pixels);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(-height));  // top-down
  // The explicit length keeps the zero bytes; without it the string would end after the first
  // byte.
  out += std::string("\x01\x00\x20\x00", 4);  // one plane, 32 bits
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  std::string pixel{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red), '\0'};
  out.reserve(out.size() + pixels);
  for (uint32_t i = 0; i < pixels / 4; ++i) out += pixel;
  return out;
}

// Paints over a black SolidBmp, and so depends on its 54-byte header, top-down rows and
// blue-green-red-zero byte order.
std::string HarbourBmp(int width, int height) {
  std::string out = SolidBmp(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double u = (x + 0.5) / width, v = (y + 0.5) / height;
      unsigned char r, g, b;
      // v grows downwards, so a smaller value is a higher hill. The peak is 0.44 at u = 0.7, and
      // the slope falls to about 0.74 at the left edge, still above the water line at 0.78.
      double hill = 0.62 - 0.18 * (1 - std::abs(u - 0.7) * 2.4);
      if (v > 0.78) {  // water
        r = 40, g = static_cast<unsigned char>(90 + 40 * (v - 0.78) / 0.22), b = 160;
      } else if (v > hill) {  // hill
        r = 70, g = 150, b = 70;
      } else if ((u - 0.25) * (u - 0.25) + (v - 0.3) * (v - 0.3) < 0.006) {  // sun
        r = 250, g = 210, b = 70;
      } else {  // sky, lighter towards the horizon
        r = static_cast<unsigned char>(120 + 100 * v), g = static_cast<unsigned char>(170 + 60 * v), b = 235;
      }
      // Comes after the background is chosen, because the boat covers both hill and water. Its
      // upper edge slopes down to the right and meets 0.8 at u = 0.3.
      if (v > 0.66 && v < 0.8 && u > 0.12 && u < 0.3 && v > 0.8 - (0.3 - u) * 0.9) r = 200, g = 60, b = 50;  // boat
      size_t at = 54 + (static_cast<size_t>(y) * width + x) * 4;
      out[at] = static_cast<char>(b);
      out[at + 1] = static_cast<char>(g);
      out[at + 2] = static_cast<char>(r);
    }
  return out;
}

// Never deleted, so no destructor runs at exit; StopAll does the cleaning up.
RemotePeers& RemotePeers::Get() {
  static RemotePeers* peers = new RemotePeers;
  return *peers;
}

// mkdtemp fills in the X's in place, hence the writable array, and creates the folder for its
// owner only. The chmod lets a server process under another account read it.
RemotePeers::RemotePeers() {
  char pattern[] = "/tmp/tarvel-htmlview-XXXXXX";
  m_folder = mkdtemp(pattern);
  chmod(m_folder.c_str(), 0755);
}

std::string RemotePeers::Http(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + path;
}

// Only the exact word "good" selects the good port; any other value selects the wrong one.
std::string RemotePeers::Https(const std::string& path, const std::string& certificate) const {
  return "https://localhost:" + std::to_string(certificate == "good" ? m_nginx.GoodPort() : m_nginx.WrongPort()) + path;
}

std::string RemotePeers::AccessLog() const { return ReadAll(m_folder + "/nginx/access.log"); }

// The port is left at 0, so the kernel picks a free one and getsockname reads it back. A client
// can connect and send its request, then waits for a reply. Later calls reuse the socket.
std::string RemotePeers::Stalled() {
  if (m_stalledSocket < 0) {
    m_stalledSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_stalledSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_stalledSocket, 16);  // the kernel completes connections; nobody reads them
    socklen_t size = sizeof address;
    ::getsockname(m_stalledSocket, reinterpret_cast<sockaddr*>(&address), &size);
    m_stalledPort = ntohs(address.sin_port);
  }
  return "http://127.0.0.1:" + std::to_string(m_stalledPort) + "/stalled.bmp";
}

// The server stops before its folder is removed. Resetting the socket to -1 keeps a second call
// from closing a descriptor that may by then belong to something else.
void RemotePeers::StopAll() {
  m_nginx.Stop();
  if (m_stalledSocket >= 0) ::close(m_stalledSocket);
  m_stalledSocket = -1;
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

bool RemotePeers::StartNginx() {
  // The first outcome, good or bad, is kept, so a failed start is not repeated for each test.
  if (m_tried) return m_up;
  m_tried = true;
  if (!m_nginx.Prepare(m_folder + "/nginx")) {
    m_error = m_nginx.Error();
    return false;
  }
  std::string www = m_nginx.Www();
  WriteAll(www + "/blue.bmp", SolidBmp(40, 300, 0, 0, 255));
  WriteAll(www + "/green.bmp", SolidBmp(60, 80, 0, 160, 0));
  WriteAll(www + "/fits.bmp", SolidBmp(1400, 1400, 0, 0, 255));   // 7.8 MB
  WriteAll(www + "/big9.bmp", SolidBmp(1536, 1536, 0, 0, 255));   // 9 MB
  WriteAll(www + "/text.txt", "not a picture\n");
  WriteAll(www + "/harbour.bmp", HarbourBmp(200, 120));
  // Http and Https are called here to write absolute redirect targets, so the ports must already
  // be settled by Prepare, before the server starts.
  if (!m_nginx.Start("  access_log " + m_folder + "/nginx/access.log;\n  types { image/bmp bmp; text/plain txt; }\n",
                     "    location = /tofile { return 302 file://" + www + "/blue.bmp; }\n"
                     "    location = /tohttps { return 302 " + Https("/blue.bmp") + "; }\n" +
                         TestNginx::Hops(11, "/blue.bmp"),
                     "    location = /tohttp { return 302 " + Http("/blue.bmp") + "; }\n")) {
    m_error = m_nginx.Error();
    return false;
  }
  m_up = true;
  return true;
}
