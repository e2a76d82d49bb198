#include "tests/support/FtpServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/FreePort.h"

namespace testsupport {

std::unique_ptr<FtpServer> FtpServer::Start(const TempDir& dir, std::string* why, bool tls, uint64_t maxRate) {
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
    if (Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + cert + "' -out '" +
              cert + "' >/dev/null 2>&1") != 0) {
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

}  // namespace testsupport
