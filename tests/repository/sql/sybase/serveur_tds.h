/*
** A small TDS 5.0 server for the Sybase driver's tests: it listens on a free
** local port, accepts the login (refusing one user), and answers each
** language request with what the test's script writes: row formats, rows,
** DONE tokens and extended error messages.  It records every request text
** (option commands as "option N=V") with its parameters, so that a test
** reads what the driver sent.  Little-endian only, as the client asks on
** this platform; no cursors, no dynamic statements.
*/
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tds_factice {

/* Wire types. */
enum : uint8_t {
    // These codes decide how a value is laid out on the wire. The two functions below sort them
    // into fixed size, one-byte length and four-byte length, so a code added here must also be
    // placed there.
    T_IMAGE = 0x22, T_TEXT = 0x23, T_VARBINARY = 0x25, T_INTN = 0x26, T_VARCHAR = 0x27, T_BINARY = 0x2D,
    T_CHAR = 0x2F, T_INT1 = 0x30, T_BIT = 0x32, T_INT2 = 0x34, T_INT4 = 0x38, T_DATETIME4 = 0x3A, T_REAL = 0x3B,
    T_MONEY = 0x3C, T_DATETIME = 0x3D, T_FLT8 = 0x3E, T_BITN = 0x68, T_DECIMAL = 0x6A, T_NUMERIC = 0x6C,
    T_FLTN = 0x6D, T_MONEYN = 0x6E, T_DATETIMN = 0x6F, T_MONEY4 = 0x7A, T_LONGCHAR = 0xAF, T_INT8 = 0xBF,
    T_LONGBINARY = 0xE1,
};

// Returns the byte count of a type whose size is implied by its code, and 0 for a type that
// carries a length. T_INT4 gives 4, while T_VARCHAR and T_LONGCHAR both give 0, so callers check
// taille_longue first to learn how wide that length is.
inline int taille_fixe(uint8_t t)
{
    switch (t) {
    case T_INT1:
    case T_BIT: return 1;
    case T_INT2: return 2;
    case T_INT4:
    case T_REAL:
    case T_DATETIME4:
    case T_MONEY4: return 4;
    case T_FLT8:
    case T_DATETIME:
    case T_MONEY:
    case T_INT8: return 8;
    default: return 0;
    }
}
// True for types whose length takes four bytes; other types without a fixed size use a single
// byte.
inline bool taille_longue(uint8_t t) { return t == T_LONGCHAR || t == T_LONGBINARY || t == T_TEXT || t == T_IMAGE; }

struct colonne {
    // Sent after a one-byte length, so a name must stay within 255 characters.
    std::string nom;
    uint8_t type;
    uint32_t taille = 0;   /* for the types that carry one */
};

/* A value as the wire has it: its bytes, or null. */
struct valeur {
    bool nul = false;
    std::string octets;
};
// The helpers copy the number as it lies in memory, which is the wire order on a little-endian
// host. The caller must pick the one matching the column: a T_INT4 column needs the 4 bytes of
// v_int, not the 2 of v_short.
inline valeur v_int(int32_t x) { return {false, std::string(reinterpret_cast<const char*>(&x), 4)}; }
inline valeur v_short(int16_t x) { return {false, std::string(reinterpret_cast<const char*>(&x), 2)}; }
inline valeur v_real(float x) { return {false, std::string(reinterpret_cast<const char*>(&x), 4)}; }
inline valeur v_float(double x) { return {false, std::string(reinterpret_cast<const char*>(&x), 8)}; }
inline valeur v_texte(const std::string& s) { return {false, s}; }
inline valeur v_nul() { return {true, {}}; }
/* Days since 1900-01-01 and 1/300 s since midnight. */
inline valeur v_date(int32_t jours, uint32_t ticks)
{
    std::string s(reinterpret_cast<const char*>(&jours), 4);
    s.append(reinterpret_cast<const char*>(&ticks), 4);
    return {false, s};
}

// Built in two steps: the format token supplies name and type, and the value token that follows
// supplies v.
struct parametre {
    std::string nom;
    uint8_t type = 0;
    valeur v;
};

struct requete {
    std::string texte;
    std::vector<parametre> params;
};

/* The tokens of one answer. */
struct reponse {
    // The answer's bytes so far, without packet headers; those are added when it is sent.
    std::string o;
    // The columns of the latest format, which ligne needs to know how to write each value.
    std::vector<colonne> cols;

    void u8(uint8_t x) { o += char(x); }
    void u16(uint16_t x) { o.append(reinterpret_cast<const char*>(&x), 2); }
    void u32(uint32_t x) { o.append(reinterpret_cast<const char*>(&x), 4); }

    // Writes the row format token and remembers the columns. The body is built apart because its
    // 16-bit size precedes it. One unnamed T_INT4 column takes 10 bytes: 2 for the count, 1 for
    // the name length, 1 status, 4 user type, 1 type and 1 for the locale length.
    void format(std::vector<colonne> c)
    {
        cols = std::move(c);
        std::string corps;
        uint16_t n = uint16_t(cols.size());
        corps.append(reinterpret_cast<const char*>(&n), 2);
        for (const colonne& k : cols) {
            corps += char(k.nom.size());
            corps += k.nom;
            corps += char(0x20);   /* nulls allowed */
            // The user type, four bytes left at zero.
            corps.append(4, '\0');
            corps += char(k.type);
            if (taille_longue(k.type)) {
                corps.append(reinterpret_cast<const char*>(&k.taille), 4);
                if (k.type == T_TEXT || k.type == T_IMAGE) {
                    // Text and image columns also carry a table name, here the one letter "t"
                    // after its two-byte length. Without it the client would take the following
                    // bytes for the name.
                    uint16_t l = 1;
                    corps.append(reinterpret_cast<const char*>(&l), 2);
                    corps += 't';
                }
            } else if (!taille_fixe(k.type)) {
                corps += char(k.taille);
            }
            corps += char(0);      /* no locale */
        }
        u8(0xEE);
        u16(uint16_t(corps.size()));
        o += corps;
    }
    // Writes one row in the layout given by the last format call, which must come first. vs needs
    // at least as many values as there are columns, in the same order. A fixed-size type has no
    // length on the wire and so no way to say null.
    void ligne(const std::vector<valeur>& vs)
    {
        u8(0xD1);
        for (size_t i = 0; i < cols.size(); ++i) {
            const colonne& k = cols[i];
            const valeur& v = vs[i];
            if (k.type == T_TEXT || k.type == T_IMAGE) {
                // A null text is a text pointer of length zero, with no timestamp and no data size
                // after it.
                if (v.nul) {
                    u8(0);
                    continue;
                }
                u8(16);
                o.append(16, '\x07');   /* text pointer */
                o.append(8, '\x01');    /* timestamp */
                u32(uint32_t(v.octets.size()));
            } else if (taille_longue(k.type)) {
                // Null is written as length 0, so an empty value of a long type reaches the client
                // as null too.
                u32(v.nul ? 0 : uint32_t(v.octets.size()));
            } else if (!taille_fixe(k.type)) {
                // The length is a single byte here, so a value must not exceed 255 bytes.
                u8(v.nul ? 0 : uint8_t(v.octets.size()));
            }
            o += v.octets;
        }
    }
    /* DONE: more 0x1, error 0x2, count 0x10, attention 0x20. */
    void fini(uint16_t statut, uint32_t lignes = 0)
    {
        u8(0xFD);
        u16(statut);
        // The transaction state, sent as 0.
        u16(0);
        u32(lignes);
    }
    /* An extended error message; an empty SQLSTATE is sent as none. */
    void message(int32_t numero, uint8_t gravite, const std::string& etat, const std::string& texte)
    {
        // Built apart for the same reason as a row format: the token starts with the size of what
        // follows. The order of the fields is fixed by the protocol, and the client reads them by
        // position.
        std::string c;
        c.append(reinterpret_cast<const char*>(&numero), 4);
        c += char(1);
        c += char(gravite);
        c += char(etat.size());
        c += etat;
        c += char(0);
        c.append(2, '\0');
        uint16_t l = uint16_t(texte.size());
        c.append(reinterpret_cast<const char*>(&l), 2);
        c += texte;
        // The server name after its length, then an empty procedure name and a line number of 0.
        c += char(4);
        c += "fake";
        c += char(0);
        c.append(2, '\0');
        u8(0xE5);
        u16(uint16_t(c.size()));
        o += c;
    }
};

// One thread accepts connections and starts another for each of them. The script, the recorded
// requests and the list of sockets are shared with the test's thread under m_. The script itself
// runs on a connection's thread, so what it captures must outlive the server or be replaced before
// it dies.
class serveur {
public:
    using script_t = std::function<void(const requete&, reponse&)>;

    std::string refuse = "intrus";   /* the user whose login is refused */
    // Read by the connection threads without the lock, like the refused user, so both are to be
    // set before a client connects.
    bool tds42 = false;               /* answer as a 4.2 server: no capabilities, plain query packets */

    serveur()
    {
        ecoute_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int un = 1;
        ::setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname below reads back which one, so it
        // has to come after the bind.
        a.sin_port = 0;
        ::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(ecoute_, 8);
        socklen_t l = sizeof a;
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
        // Started last, once the socket listens and the port is known.
        accepteur_ = std::thread([this] { accepter(); });
    }
    ~serveur()
    {
        // The flag is raised before the listening socket is shut down, so the accepting thread
        // leaves whether accept fails or returns a late connection. Joining it first guarantees
        // that no session is added while the lists below are walked.
        fin_ = true;
        ::shutdown(ecoute_, SHUT_RDWR);
        ::close(ecoute_);
        accepteur_.join();
        {
            // Shutting the sockets down wakes the threads blocked in recv. The lock is released
            // before the joins, because an ending session takes it to withdraw its socket; holding
            // it there would deadlock.
            std::lock_guard<std::mutex> g(m_);
            for (int s : clients_) ::shutdown(s, SHUT_RDWR);
        }
        for (std::thread& t : sessions_) t.join();
    }
    uint16_t port() const { return port_; }
    // Takes effect from the next request: one already being answered keeps the copy it took.
    void script(script_t s)
    {
        std::lock_guard<std::mutex> g(m_);
        script_ = std::move(s);
    }
    /* The requests received so far, emptied. */
    std::vector<requete> recues()
    {
        std::lock_guard<std::mutex> g(m_);
        std::vector<requete> v;
        // The swap hands over the list and leaves an empty one, so a test sees each request once
        // and can separate one step's requests from the next.
        v.swap(recues_);
        return v;
    }

private:
    int ecoute_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> fin_{false};
    std::thread accepteur_;
    std::vector<std::thread> sessions_;
    std::vector<int> clients_;
    std::mutex m_;
    script_t script_;
    std::vector<requete> recues_;

    void accepter()
    {
        for (;;) {
            int s = ::accept(ecoute_, nullptr, nullptr);
            if (s < 0) return;
            if (fin_) {
                ::close(s);
                return;
            }
            // The socket is listed before its thread can withdraw it, since servir needs this same
            // lock to do so.
            std::lock_guard<std::mutex> g(m_);
            clients_.push_back(s);
            sessions_.emplace_back([this, s] { servir(s); });
        }
    }

    // recv may return fewer bytes than asked, so the loop goes on until n bytes are in. False
    // means the connection ended or failed, possibly with part of the data read.
    static bool lire_n(int s, void* p, size_t n)
    {
        auto* c = static_cast<char*>(p);
        while (n) {
            ssize_t k = ::recv(s, c, n, 0);
            if (k <= 0) return false;
            c += k;
            n -= size_t(k);
        }
        return true;
    }
    /* One message: its packets put together; false at the end of the connection. */
    static bool lire_message(int s, uint8_t* type, std::string* corps)
    {
        corps->clear();
        for (;;) {
            uint8_t h[8];
            if (!lire_n(s, h, 8)) return false;
            // The packet length is big-endian, unlike the tokens, and counts the 8-byte header:
            // bytes 02 00 mean 512, so 504 bytes of data follow. A value under 8 would make the
            // subtraction wrap, hence the check.
            size_t l = (size_t(h[2]) << 8 | h[3]);
            if (l < 8) return false;
            std::string p(l - 8, '\0');
            if (l > 8 && !lire_n(s, p.data(), l - 8)) return false;
            *type = h[0];
            *corps += p;
            // The low bit of the second header byte marks the last packet of a message.
            if (h[1] & 1) return true;
        }
    }
    // Cuts the answer into packets of at most 512 bytes, 504 of them data. An answer of 1000 bytes
    // goes out as 504 and 496, the second marked last. The loop tests at its end so that an empty
    // body still sends one packet. MSG_NOSIGNAL keeps a client that has already left from killing
    // the process with SIGPIPE.
    static void envoyer(int s, uint8_t type, const std::string& corps)
    {
        size_t pos = 0;
        do {
            size_t n = std::min<size_t>(corps.size() - pos, 512 - 8);
            std::string p(8, '\0');
            p[0] = char(type);
            p[1] = char(pos + n >= corps.size() ? 1 : 0);
            p[2] = char((n + 8) >> 8);
            p[3] = char((n + 8) & 0xff);
            p[5] = 17;   /* the session id */
            p += corps.substr(pos, n);
            ::send(s, p.data(), p.size(), MSG_NOSIGNAL);
            pos += n;
        } while (pos < corps.size());
    }

    // Runs one connection on its own thread: the login first, then one answer per message until
    // the client leaves. A refused or malformed login goes straight to the closing part.
    void servir(int s)
    {
        uint8_t type = 0;
        std::string corps;
        // In the login record the user name starts at byte 31, in a field of 30, and its used
        // length is at byte 61. The size check ensures these offsets exist before they are read.
        if (lire_message(s, &type, &corps) && type == 2 && corps.size() > 93) {
            std::string user = corps.substr(31, size_t(uint8_t(corps[61])));
            reponse r;
            if (user == refuse) {
                r.message(4002, 14, "", "Login failed.");
                r.u8(0xAD);
                // The acknowledgement holds 20 bytes: 1 for the result, 4 for the protocol
                // version, 1 for the name length, 10 for "SQL Server" and 4 for the program
                // version. Changing the name means changing this sum.
                r.u16(10 + 10);
                // 6 tells the client that the login failed; the accepted branch sends 5, or 1 for
                // the older protocol.
                r.u8(6);
                r.o.append("\x05\x00\x00\x00", 4);
                r.u8(10);
                r.o += "SQL Server";
                r.o.append("\x0a\x00\x02\x00", 4);
                r.fini(0x2);
                envoyer(s, 4, r.o);
            } else {
                r.u8(0xAD);
                r.u16(10 + 10);
                r.u8(tds42 ? 1 : 5);
                // The length is given because the bytes contain zeros, at which a plain string
                // append would stop.
                r.o.append(tds42 ? "\x04\x02\x00\x00" : "\x05\x00\x00\x00", 4);
                r.u8(10);
                r.o += "SQL Server";
                r.o.append("\x0a\x00\x02\x00", 4);
                /* Capabilities: requests (language 1, parameters 9), then responses. */
                std::string req(14, '\0'), rep(14, '\0');
                // The masks are written highest byte first, so capability 1 is bit 1 of the last
                // byte, and capability 9, being 8 + 1, is bit 1 of the byte before it.
                req[13] |= 0x02;
                req[12] |= 0x02;
                std::string cap;
                cap += char(1);
                cap += char(14);
                cap += req;
                cap += char(2);
                cap += char(14);
                cap += rep;
                if (!tds42) {
                    r.u8(0xE2);
                    r.u16(uint16_t(cap.size()));
                    r.o += cap;
                }
                r.fini(0x10, 17);   /* the session id in the count */
                envoyer(s, 4, r.o);
                while (lire_message(s, &type, &corps)) repondre(s, type, corps);
            }
        }
        // The socket is withdrawn from the list and closed under one lock. Otherwise the
        // destructor could shut down a descriptor number that the system had already given to
        // something else.
        std::lock_guard<std::mutex> g(m_);
        for (int& c : clients_)
            if (c == s) c = -1;
        ::close(s);
    }

    // Turns one message into a recorded request, then lets the script write the answer. A cancel
    // is acknowledged and not recorded; bulk data is recorded without consulting the script.
    void repondre(int s, uint8_t type, const std::string& corps)
    {
        reponse r;
        if (type == 6) {   /* cancel */
            r.fini(0x20);
            envoyer(s, 4, r.o);
            return;
        }
        requete q;
        if (type == 7) {   /* the data of a writetext */
            // The min keeps substr within range when the body is shorter than its four-byte
            // length.
            q.texte = "bulk:" + corps.substr(std::min<size_t>(4, corps.size()));   /* after its length */
            std::lock_guard<std::mutex> g(m_);
            recues_.push_back(q);
            r.fini(0);
            envoyer(s, 4, r.o);
            return;
        }
        if (type == 1) q.texte = corps;   /* a 4.2 language request: the text alone */
        // For a plain text request the position starts at the end, so the token loop below does
        // not run on the SQL.
        size_t i = type == 1 ? corps.size() : 0;
        // Reading past the end gives 0, so a truncated message yields empty fields instead of an
        // overrun. The wider readers build on this one, low byte first, and take the first part in
        // a separate statement because the order of the reads matters.
        auto u8 = [&]() -> uint8_t { return i < corps.size() ? uint8_t(corps[i++]) : 0; };
        auto u16 = [&]() { uint16_t x = u8(); return uint16_t(x | u8() << 8); };
        auto u32 = [&]() { uint32_t x = u16(); return x | uint32_t(u16()) << 16; };
        auto octets = [&](size_t n) {
            // The position may already be past the end after a short message; the min keeps substr
            // from throwing, and the loop then stops.
            std::string v = corps.substr(std::min(i, corps.size()), n);
            i += n;
            return v;
        };
        // Filled by a format token and used by the value token after it; values without formats
        // before them add no parameter.
        std::vector<parametre> formats;
        while (i < corps.size()) {
            uint8_t jeton = u8();
            if (jeton == 0x21) {   /* language */
                // The length includes the status byte skipped next, so the text itself is l - 1
                // bytes.
                uint32_t l = u32();
                u8();
                q.texte = octets(l - 1);
            } else if (jeton == 0xA6) {   /* option command */
                u16();
                uint8_t commande = u8(), option = u8(), l = u8();
                std::string v = octets(l);
                uint32_t x = 0;
                // Up to four value bytes are read, lowest first: 02 01 gives 258. An option
                // without a value is recorded as 0.
                for (size_t k = 0; k < v.size() && k < 4; ++k) x |= uint32_t(uint8_t(v[k])) << (8 * k);
                q.texte = "option " + std::to_string(commande) + ":" + std::to_string(option) + "=" + std::to_string(x);
            } else if (jeton == 0xEC || jeton == 0x20) {   /* parameter formats */
                // The two format tokens differ in width: 0xEC has a two-byte length and a one-byte
                // status, 0x20 has four bytes for each.
                if (jeton == 0xEC) u16();
                else u32();
                uint16_t n = u16();
                for (uint16_t k = 0; k < n; ++k) {
                    parametre p;
                    p.nom = octets(u8());
                    if (jeton == 0x20) u32();
                    else u8();
                    // The user type is skipped, but has to be consumed to reach the type code.
                    u32();
                    p.type = u8();
                    if (taille_longue(p.type)) u32();
                    else if (!taille_fixe(p.type)) u8();
                    // Precision and scale follow the size for these two types; leaving them unread
                    // would shift the parameters after them.
                    if (p.type == T_NUMERIC || p.type == T_DECIMAL) {
                        u8();
                        u8();
                    }
                    // Skips the locale, whose length comes first.
                    octets(u8());
                    formats.push_back(p);
                }
            } else if (jeton == 0xD7) {   /* parameter values */
                // The formats are copied, not consumed, so a second value token in the same
                // message could reuse them.
                for (parametre p : formats) {
                    size_t l = size_t(taille_fixe(p.type));
                    if (taille_longue(p.type)) l = u32();
                    else if (!l) l = u8();
                    // For a type that carries a length, 0 means null. A fixed-size type has no
                    // such mark and is taken as present.
                    p.v = {l == 0 && !taille_fixe(p.type), octets(l)};
                    q.params.push_back(p);
                }
            } else {
                break;   /* anything else is answered as done */
            }
        }
        // Answered before the request is recorded, so the client's own question does not appear
        // among the requests a test reads back.
        if (q.texte.rfind("select @@spid", 0) == 0) {   /* asked by the client at logon */
            r.format({{"", T_INT4}});
            r.ligne({v_int(17)});
            r.fini(0x10, 1);
            envoyer(s, 4, r.o);
            return;
        }
        // The script is copied under the lock and called outside it, so it may itself call recues
        // or script without deadlocking.
        script_t sc;
        {
            std::lock_guard<std::mutex> g(m_);
            recues_.push_back(q);
            sc = script_;
        }
        if (sc) sc(q, r);
        // A script that writes nothing, or no script, still gets a final DONE; without one the
        // client would wait for the end of the answer.
        if (r.o.empty()) r.fini(0);
        envoyer(s, 4, r.o);
    }
};

/* freetds.conf in the test's folder, naming the server "FAKE", with FREETDSCONF pointing at it. */
inline void configurer(uint16_t port, const std::string& fichier = "freetds.conf", const char* version = "5.0")
{
    // The path is relative by default, so the file lands in the process's current folder. It is
    // closed before the environment variable names it, and the call must come before the client
    // library reads its configuration.
    FILE* f = std::fopen(fichier.c_str(), "w");
    std::fprintf(f, "[global]\n\ttds version = %s\n\n[FAKE]\n\thost = 127.0.0.1\n\tport = %u\n\ttds version = %s\n",
                 version, unsigned(port), version);
    std::fclose(f);
    ::setenv("FREETDSCONF", fichier.c_str(), 1);
}

} // namespace tds_factice
