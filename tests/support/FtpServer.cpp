#include "tests/support/FtpServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/FreePort.h"

namespace testsupport {

std::unique_ptr<FtpServer> FtpServer::Start(const TempDir& dir, std::string* why, bool tls, uint64_t maxRate,
                                            bool caSigned) {
  if (access("/usr/sbin/vsftpd", X_OK) != 0) {
    *why = "vsftpd is not installed (scripts/install-deps.sh)";
    return nullptr;
  }
  std::unique_ptr<FtpServer> server(new FtpServer);
  server->m_root = dir / "ftproot";
  std::filesystem::create_directories(server->m_root);
  // vsftpd's PAM service checks the shell against /etc/shells; the session starts in
  // the user's home.
  server->m_user = std::make_unique<ThrowawayUser>("/bin/sh", server->m_root);
  if (!server->m_user->ok()) {
    *why = "could not create a throwaway user (needs root)";
    return nullptr;
  }
  // The session runs as the user: it must reach the root through the test's folder.
  chmod(dir.path().c_str(), 0711);
  Shell("chown " + server->m_user->name() + " '" + server->m_root + "'");
  const std::string empty = dir / "vsftpd-empty";
  std::filesystem::create_directories(empty);
  chmod(empty.c_str(), 0755);
  std::string tlsLines = "ssl_enable=NO\n";
  if (tls) {
    const std::string cert = dir / "vsftpd.pem";
    // The key and the certificate in one file for vsftpd; the certificate alone is what
    // a client is told to trust.
    const std::string key = dir / "vsftpd-key.pem";
    const std::string own = dir / "vsftpd-cert.pem";
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                       "subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + own + "' >/dev/null 2>&1";
    server->m_certificate = own;
    if (caSigned) {
      const std::string caKey = dir / "test-ca-key.pem", ca = dir / "test-ca.pem", request = dir / "vsftpd.csr";
      const std::string extensions = dir / "vsftpd.ext";
      WriteFile(extensions, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
      make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=Corva test CA' -keyout '" + caKey +
             "' -out '" + ca + "' >/dev/null 2>&1 && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout '" +
             key + "' -out '" + request + "' >/dev/null 2>&1 && openssl x509 -req -in '" + request + "' -CA '" + ca +
             "' -CAkey '" + caKey + "' -CAcreateserial -days 1 -extfile '" + extensions + "' -out '" + own +
             "' >/dev/null 2>&1";
      server->m_certificate = ca;
    }
    if (Shell(make + " && cat '" + key + "' '" + own + "' > '" + cert + "'") != 0) {
      *why = "openssl could not make a certificate";
      return nullptr;
    }
    tlsLines = "ssl_enable=YES\nrsa_cert_file=" + cert + "\nrsa_private_key_file=" + cert +
               "\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrequire_ssl_reuse=NO\n"
               "ssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\n";
  }
  server->m_port = FreePort();
  const std::string config = dir / "vsftpd.conf";
  WriteFile(config, "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                        std::to_string(server->m_port) +
                        "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                        "local_umask=077\nlocal_root=" + server->m_root +
                        "\ncheck_shell=NO\npam_service_name=vsftpd\nseccomp_sandbox=NO\n"
                        "secure_chroot_dir=" + empty +
                        "\npasv_enable=YES\npasv_address=127.0.0.1\nport_enable=NO\n" + tlsLines +
                        "userlist_enable=NO\nxferlog_enable=YES\nvsftpd_log_file=" + (dir / "vsftpd.log") +
                        "\nuse_localtime=NO\ndelay_failed_login=0\nlocal_max_rate=" + std::to_string(maxRate) + "\n");
  chmod(config.c_str(), 0600);
  server->m_process =
      std::make_unique<ServerProcess>(std::vector<std::string>{"/usr/sbin/vsftpd", config}, dir / "vsftpd.out");
  if (!server->m_process->WaitListening(server->m_port)) {
    *why = "vsftpd did not start: " + ReadFile(dir / "vsftpd.out");
    return nullptr;
  }
  return server;
}

FtpServer::~FtpServer() { m_process.reset(); }

void FtpServer::Stop() {
  if (!m_process) return;
  // vsftpd's session processes leave its process group: they are found by their parent
  // and ended by their ids, the server's first.
  std::vector<int> pids{m_process->pid()};
  for (size_t i = 0; i < pids.size(); ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = ReadFile(entry.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      int parent = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 && parent == pids[i])
        pids.push_back(std::stoi(name));
    }
  }
  for (int pid : pids) kill(pid, SIGKILL);
  m_process.reset();
}

}  // namespace testsupport
