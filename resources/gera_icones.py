#!/usr/bin/env python3
"""Draws the program's own icons as PNG files and writes icones.qrc.

Plain Python (zlib and struct only): each picture is a few filled shapes on
a design grid, rasterised with 4 x 4 supersampling for smooth edges.

Run from anywhere: python3 resources/gera_icones.py
"""
import math
import os
import struct
import zlib

AQUI = os.path.dirname(os.path.abspath(__file__))
SS = 4  # samples per pixel side


def cor(h, a=255):
    h = h.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


class Tela:
    def __init__(self, w, h, escala):
        self.w, self.h, self.k = w, h, escala
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # straight RGBA, 0..1

    def pinta(self, dentro, c, x0=0, y0=0, x1=None, y1=None):
        """Fills where dentro(x, y) (design units) holds; c is a colour or a
        function of (x, y) giving one."""
        k = self.k
        x1 = self.w / k if x1 is None else x1
        y1 = self.h / k if y1 is None else y1
        pa = max(0, int(math.floor(x0 * k)) - 1)
        pb = min(self.w, int(math.ceil(x1 * k)) + 1)
        qa = max(0, int(math.floor(y0 * k)) - 1)
        qb = min(self.h, int(math.ceil(y1 * k)) + 1)
        for py in range(qa, qb):
            for px in range(pa, pb):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        x = (px + (sx + 0.5) / SS) / k
                        y = (py + (sy + 0.5) / SS) / k
                        if dentro(x, y):
                            n += 1
                if n == 0:
                    continue
                cx = (px + 0.5) / k
                cy = (py + 0.5) / k
                r, g, b, a = c(cx, cy) if callable(c) else c
                a = a / 255.0 * n / (SS * SS)
                d = self.px[py * self.w + px]
                da = d[3]
                oa = a + da * (1 - a)
                if oa <= 0:
                    continue
                for i, v in enumerate((r, g, b)):
                    d[i] = (v / 255.0 * a + d[i] * da * (1 - a)) / oa
                d[3] = oa

    # ---- shapes (design units) ------------------------------------------
    def retangulo(self, x0, y0, x1, y1, c, raio=0.0):
        def dentro(x, y):
            if x < x0 or x > x1 or y < y0 or y > y1:
                return False
            if raio <= 0:
                return True
            cx = min(max(x, x0 + raio), x1 - raio)
            cy = min(max(y, y0 + raio), y1 - raio)
            return (x - cx) ** 2 + (y - cy) ** 2 <= raio * raio
        self.pinta(dentro, c, x0, y0, x1, y1)

    def circulo(self, cx, cy, r, c):
        self.pinta(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c, cx - r, cy - r, cx + r, cy + r)

    def anel(self, cx, cy, r0, r1, c, de=None, ate=None):
        """Ring between radii r0 < r1; optionally only the angles de..ate
        (degrees, 0 = right, clockwise on screen)."""
        def dentro(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d < r0 * r0 or d > r1 * r1:
                return False
            if de is None:
                return True
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            if de <= ate:
                return de <= a <= ate
            return a >= de or a <= ate
        self.pinta(dentro, c, cx - r1, cy - r1, cx + r1, cy + r1)

    def poligono(self, pts, c):
        def dentro(x, y):
            ins = False
            n = len(pts)
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    ins = not ins
                j = i
            return ins
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.pinta(dentro, c, min(xs), min(ys), max(xs), max(ys))

    def linha(self, x0, y0, x1, y1, larg, c):
        dx, dy = x1 - x0, y1 - y0
        L2 = dx * dx + dy * dy or 1e-9
        r = larg / 2.0

        def dentro(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / L2))
            px, py = x0 + t * dx, y0 + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= r * r
        self.pinta(dentro, c, min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r)

    def png(self, caminho):
        linhas = bytearray()
        for y in range(self.h):
            linhas.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                linhas += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))

        def bloco(tipo, dados):
            return (struct.pack('>I', len(dados)) + tipo + dados +
                    struct.pack('>I', zlib.crc32(tipo + dados) & 0xffffffff))
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        with open(caminho, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n')
            f.write(bloco(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(bloco(b'IDAT', zlib.compress(bytes(linhas), 9)))
            f.write(bloco(b'IEND', b''))


# ---- drawings on a 16 x 16 design grid --------------------------------------

AZUL = cor('2f6fb3')
AZUL_ESC = cor('1f4f86')
LARANJA = cor('e07b1a')
LARANJA_ESC = cor('a9560c')
VERDE = cor('2e9e48')
VERMELHO = cor('d33a2c')
CINZA = cor('6b7480')
CINZA_CLARO = cor('c9d0d8')
BRANCO = cor('ffffff')
AMARELO = cor('e3b21b')


def caminhao(t):
    t.retangulo(0.8, 3.5, 10.2, 11.2, AZUL, 0.8)
    t.poligono([(10.2, 5.8), (13.0, 5.8), (15.3, 8.6), (15.3, 11.2), (10.2, 11.2)], AZUL_ESC)
    t.poligono([(11.2, 6.7), (12.6, 6.7), (14.1, 8.6), (11.2, 8.6)], cor('cfe3f7'))
    for cx in (4.0, 12.3):
        t.circulo(cx, 12.1, 2.0, cor('30343a'))
        t.circulo(cx, 12.1, 0.8, CINZA_CLARO)


def sacola(t):
    t.anel(8.0, 6.2, 2.2, 3.3, LARANJA_ESC, 180, 360)
    t.poligono([(2.6, 6.0), (13.4, 6.0), (14.4, 15.0), (1.6, 15.0)], LARANJA)
    t.retangulo(2.6, 6.0, 13.4, 7.2, LARANJA_ESC)


def livro(t):
    t.retangulo(2.0, 1.5, 13.5, 14.5, AZUL_ESC, 1.0)
    t.retangulo(4.0, 2.5, 13.0, 13.0, BRANCO, 0.5)
    t.retangulo(2.0, 1.5, 4.5, 14.5, AZUL, 0.8)
    for y in (5.0, 7.5, 10.0):
        t.linha(6.0, y, 11.5, y, 0.9, CINZA_CLARO)


def atualizar(t):
    t.anel(8.0, 8.0, 3.6, 5.8, VERDE, 40, 320)
    t.poligono([(10.0, 1.0), (15.0, 5.2), (9.6, 6.6)], VERDE)


def sair_conta(t):
    t.retangulo(2.0, 1.5, 9.0, 14.5, cor('8a5a2b'), 0.6)
    t.circulo(7.3, 8.2, 0.7, AMARELO)
    t.linha(8.0, 8.0, 12.5, 8.0, 2.0, VERMELHO)
    t.poligono([(15.2, 8.0), (11.6, 4.6), (11.6, 11.4)], VERMELHO)


def chave(t):
    t.anel(5.0, 8.0, 1.5, 3.8, AMARELO)
    t.linha(8.5, 8.0, 14.8, 8.0, 2.0, AMARELO)
    t.retangulo(11.0, 8.0, 12.6, 11.2, AMARELO)
    t.retangulo(13.4, 8.0, 14.9, 10.4, AMARELO)


def balao(t):
    t.retangulo(1.0, 2.0, 15.0, 11.5, AZUL, 2.5)
    t.poligono([(3.5, 10.5), (8.0, 10.5), (3.0, 15.0)], AZUL)
    for x in (5.0, 8.0, 11.0):
        t.circulo(x, 6.8, 1.1, BRANCO)


def folha(t):
    t.retangulo(2.5, 0.8, 13.5, 15.2, CINZA, 0.8)
    t.retangulo(3.3, 1.6, 12.7, 14.4, BRANCO, 0.4)
    for y in (4.5, 7.0, 9.5, 12.0):
        t.linha(5.0, y, 11.0, y, 1.0, cor('7d8fa3'))


def sair(t):
    t.circulo(8.0, 8.0, 7.0, VERMELHO)
    t.linha(5.2, 5.2, 10.8, 10.8, 2.0, BRANCO)
    t.linha(10.8, 5.2, 5.2, 10.8, 2.0, BRANCO)


def engrenagem(t):
    pts = []
    for i in range(32):
        a = math.radians(i * 360 / 32)
        r = 7.3 if (i // 2) % 2 == 0 else 5.3
        pts.append((8.0 + r * math.cos(a), 8.0 + r * math.sin(a)))
    t.poligono(pts, CINZA)
    t.circulo(8.0, 8.0, 2.3, BRANCO)


def sobre(t):
    t.circulo(8.0, 8.0, 7.0, AZUL)
    t.circulo(8.0, 4.6, 1.2, BRANCO)
    t.retangulo(6.9, 6.8, 9.1, 12.6, BRANCO, 0.4)


def versao(t):
    t.linha(2.0, 10.5, 2.0, 14.2, 1.6, CINZA)
    t.linha(2.0, 14.2, 14.0, 14.2, 1.6, CINZA)
    t.linha(14.0, 14.2, 14.0, 10.5, 1.6, CINZA)
    t.linha(8.0, 1.5, 8.0, 8.0, 2.4, VERDE)
    t.poligono([(8.0, 12.0), (3.8, 7.0), (12.2, 7.0)], VERDE)


def aguardando_envio(t):
    t.circulo(8.0, 8.0, 7.0, LARANJA)
    t.linha(8.0, 12.0, 8.0, 6.5, 2.2, BRANCO)
    t.poligono([(8.0, 3.0), (4.2, 7.4), (11.8, 7.4)], BRANCO)


def enviado(t):
    t.circulo(8.0, 8.0, 7.0, VERDE)
    t.linha(4.6, 8.3, 7.0, 10.8, 2.0, BRANCO)
    t.linha(7.0, 10.8, 11.6, 5.4, 2.0, BRANCO)


def relatorios(t):
    folha(t)
    t.retangulo(4.5, 9.0, 6.3, 13.0, AZUL)
    t.retangulo(7.2, 6.0, 9.0, 13.0, VERDE)
    t.retangulo(9.9, 7.8, 11.7, 13.0, LARANJA)


def primeira(t):
    t.retangulo(3.0, 3.5, 5.0, 12.5, AZUL_ESC)
    t.poligono([(5.5, 8.0), (12.5, 3.5), (12.5, 12.5)], AZUL_ESC)


def anterior(t):
    t.poligono([(4.0, 8.0), (11.5, 3.5), (11.5, 12.5)], AZUL_ESC)


def proxima(t):
    t.poligono([(12.0, 8.0), (4.5, 3.5), (4.5, 12.5)], AZUL_ESC)


def ultima(t):
    t.poligono([(10.5, 8.0), (3.5, 3.5), (3.5, 12.5)], AZUL_ESC)
    t.retangulo(11.0, 3.5, 13.0, 12.5, AZUL_ESC)


def editar(t):
    folha(t)
    t.linha(5.5, 13.0, 13.5, 5.0, 2.6, LARANJA)
    t.linha(12.6, 5.9, 13.8, 4.7, 2.6, VERMELHO)
    t.poligono([(3.6, 14.9), (4.4, 11.9), (6.6, 14.1)], CINZA)


def cadeado(t):
    t.anel(8.0, 7.0, 2.4, 3.8, CINZA, 180, 360)
    t.retangulo(4.2, 6.8, 5.6, 8.5, CINZA)
    t.retangulo(10.4, 6.8, 11.8, 8.5, CINZA)
    t.retangulo(2.5, 8.0, 13.5, 15.0, AMARELO, 1.0)
    t.circulo(8.0, 10.8, 1.2, cor('5a4a10'))
    t.retangulo(7.5, 11.0, 8.5, 13.4, cor('5a4a10'))


def confirmar(t):
    t.linha(2.2, 8.6, 6.2, 12.8, 2.8, VERDE)
    t.linha(6.2, 12.8, 13.8, 3.8, 2.8, VERDE)


def pessoa(t, c=AZUL):
    t.circulo(6.5, 4.8, 3.0, c)
    t.poligono([(1.0, 15.0), (1.6, 11.0), (4.0, 8.8), (9.0, 8.8), (11.4, 11.0), (12.0, 15.0)], c)


def mais(t, cx=12.0, cy=12.0, r=3.8, c=VERDE):
    t.circulo(cx, cy, r, BRANCO)
    t.circulo(cx, cy, r - 0.6, c)
    t.linha(cx - r + 1.6, cy, cx + r - 1.6, cy, 1.4, BRANCO)
    t.linha(cx, cy - r + 1.6, cx, cy + r - 1.6, 1.4, BRANCO)


def novo_cliente(t):
    pessoa(t)
    mais(t)


def cadastrar_cliente(t):
    pessoa(t, AZUL_ESC)
    mais(t, c=LARANJA)


def cancelar_venda(t):
    folha(t)
    t.circulo(10.5, 10.5, 5.0, BRANCO)
    t.anel(10.5, 10.5, 3.0, 4.5, VERMELHO)
    t.linha(8.0, 13.0, 13.0, 8.0, 1.5, VERMELHO)


def excluir(t):
    t.linha(3.5, 3.5, 12.5, 12.5, 3.0, VERMELHO)
    t.linha(12.5, 3.5, 3.5, 12.5, 3.0, VERMELHO)


def ajuda(t):
    t.circulo(8.0, 8.0, 7.2, AZUL)
    t.anel(8.0, 6.0, 1.6, 3.2, BRANCO, 170, 80)
    t.linha(9.9, 7.8, 8.0, 9.2, 1.6, BRANCO)
    t.linha(8.0, 9.0, 8.0, 10.0, 1.6, BRANCO)
    t.circulo(8.0, 12.4, 1.1, BRANCO)


def imprimir(t):
    t.retangulo(4.0, 1.0, 12.0, 6.0, BRANCO)
    t.retangulo(4.0, 1.0, 12.0, 1.8, CINZA)
    t.retangulo(1.0, 5.5, 15.0, 12.0, CINZA, 1.2)
    t.circulo(12.6, 7.6, 0.7, VERDE)
    t.retangulo(4.0, 9.5, 12.0, 15.0, BRANCO)
    t.retangulo(4.0, 9.5, 12.0, 15.0, cor('c9d0d8', 90))
    for y in (11.5, 13.3):
        t.linha(5.5, y, 10.5, y, 0.8, CINZA)


def telefone(t, c=VERDE):
    t.poligono([(2.0, 3.5), (5.0, 1.5), (7.2, 5.0), (5.4, 6.6), (9.4, 10.6), (11.0, 8.8),
                (14.5, 11.0), (12.5, 14.0), (10.0, 14.5), (5.0, 11.0), (1.5, 6.0)], c)


def envelope(t, c=AZUL):
    t.retangulo(1.0, 3.5, 15.0, 12.5, c, 0.8)
    t.linha(1.8, 4.4, 8.0, 9.0, 1.3, BRANCO)
    t.linha(14.2, 4.4, 8.0, 9.0, 1.3, BRANCO)


def casa(t, c=LARANJA):
    t.poligono([(8.0, 1.2), (15.2, 7.8), (13.0, 7.8), (13.0, 14.8), (3.0, 14.8), (3.0, 7.8), (0.8, 7.8)], c)
    t.retangulo(6.6, 9.8, 9.4, 14.8, BRANCO)


def com_mais(f):
    def d(t):
        f(t)
        mais(t)
    return d


def adicionar(t):
    mais(t, 8.0, 8.0, 7.2)


def lupa(t):
    t.anel(6.5, 6.5, 3.2, 5.0, AZUL_ESC)
    t.circulo(6.5, 6.5, 3.2, cor('cfe3f7'))
    t.linha(10.2, 10.2, 14.5, 14.5, 2.6, AZUL_ESC)


def fechar(t):
    t.retangulo(1.5, 1.5, 8.5, 14.5, CINZA, 0.6)
    t.retangulo(2.8, 2.8, 8.5, 13.2, CINZA_CLARO)
    t.linha(6.5, 8.0, 12.0, 8.0, 2.0, VERMELHO)
    t.poligono([(15.2, 8.0), (11.4, 4.4), (11.4, 11.6)], VERMELHO)


def ativo(t):
    t.circulo(8.0, 8.0, 7.0, VERDE)
    t.linha(4.6, 8.3, 7.0, 10.8, 2.0, BRANCO)
    t.linha(7.0, 10.8, 11.6, 5.4, 2.0, BRANCO)


def ativo_apagado(t):
    t.anel(8.0, 8.0, 5.6, 7.0, cor('8fc79c'))
    t.linha(4.6, 8.3, 7.0, 10.8, 2.0, cor('8fc79c'))
    t.linha(7.0, 10.8, 11.6, 5.4, 2.0, cor('8fc79c'))


def inativo(t):
    t.circulo(8.0, 8.0, 7.0, VERMELHO)
    t.retangulo(3.8, 6.8, 12.2, 9.2, BRANCO)


def inativo_apagado(t):
    t.anel(8.0, 8.0, 5.6, 7.0, cor('e6a29b'))
    t.retangulo(3.8, 6.8, 12.2, 9.2, cor('e6a29b'))


def escolher_item(t):
    t.retangulo(1.0, 1.5, 15.0, 14.5, CINZA, 0.8)
    t.retangulo(2.0, 2.5, 14.0, 13.5, BRANCO)
    t.retangulo(2.0, 6.3, 14.0, 9.7, cor('c8ddf5'))
    for y in (4.4, 8.0, 11.6):
        t.circulo(4.0, y, 0.9, AZUL)
        t.linha(6.0, y, 12.5, y, 1.0, CINZA)


def desenha(caminho, tamanho, f, grade=16):
    t = Tela(tamanho, tamanho, tamanho / grade)
    f(t)
    t.png(os.path.join(AQUI, 'icones', caminho))
    return 'icones/' + caminho


def fundo_bloco(caminho):
    w, h = 153, 52
    t = Tela(w, h, 1.0)
    t.retangulo(0.5, 0.5, w - 0.5, h - 0.5, cor('9fb6cf'), 7)

    def grad(x, y):
        f = y / h
        return (round(0xf7 + (0xd9 - 0xf7) * f), round(0xfa + (0xe5 - 0xfa) * f),
                round(0xfd + (0xf1 - 0xfd) * f), 255)
    t.retangulo(1.5, 1.5, w - 1.5, h - 1.5, grad, 6)
    t.png(os.path.join(AQUI, 'icones', caminho))
    return 'icones/' + caminho


def logo(caminho):
    w, h = 150, 56
    t = Tela(w, h, 1.0)
    k = 3.0

    class Deslocada:
        """The 16-grid drawings placed at an offset and scale on the logo."""
        def __init__(self, dx, dy):
            self.dx, self.dy = dx, dy

        def __getattr__(self, nome):
            orig = getattr(t, nome)

            def chama(*a, **kw):
                a = list(a)
                if nome in ('retangulo', 'linha'):
                    for i in range(4):
                        a[i] = a[i] * k + (self.dx if i % 2 == 0 else self.dy)
                    if nome == 'linha':
                        a[4] *= k
                    elif 'raio' in kw:
                        kw['raio'] *= k
                    elif len(a) > 5:
                        a[5] *= k
                elif nome in ('circulo', 'anel'):
                    a[0] = a[0] * k + self.dx
                    a[1] = a[1] * k + self.dy
                    a[2] *= k
                    if nome == 'anel':
                        a[3] *= k
                elif nome == 'poligono':
                    a[0] = [(x * k + self.dx, y * k + self.dy) for x, y in a[0]]
                return orig(*a, **kw)
            return chama
    caminhao(Deslocada(20, 4))
    sacola(Deslocada(82, 4))
    t.png(os.path.join(AQUI, 'icones', caminho))
    return 'icones/' + caminho


def main():
    arquivos = []
    gerais = {0: livro, 2: atualizar, 9: sair_conta, 11: engrenagem, 15: chave, 21: balao, 53: folha,
              59: sair, 60: engrenagem, 120: sobre, 128: sacola, 129: versao, 132: caminhao,
              135: aguardando_envio, 136: enviado,
              1: editar, 7: cadeado, 16: confirmar, 17: novo_cliente, 37: cancelar_venda, 38: excluir,
              43: ajuda, 61: imprimir, 69: cadastrar_cliente, 86: telefone, 87: envelope, 88: casa,
              89: com_mais(telefone), 90: com_mais(envelope), 91: com_mais(casa), 92: adicionar, 93: lupa,
              94: fechar, 124: ativo, 125: ativo_apagado, 126: inativo, 127: inativo_apagado,
              130: escolher_item}
    for i, f in sorted(gerais.items()):
        arquivos.append(desenha('16/%d.png' % i, 16, f))
    for i, f in sorted({120: sobre, 128: sacola, 129: versao, 132: caminhao, 140: relatorios}.items()):
        arquivos.append(desenha('32/%d.png' % i, 32, f))
    arquivos.append(desenha('il_ico_1.png', 24, sacola))
    arquivos.append(desenha('il_ico_2.png', 24, caminhao))
    for i, f in enumerate((primeira, anterior, proxima, ultima)):
        arquivos.append(desenha('resultset/%d.png' % i, 16, f))
    arquivos.append(fundo_bloco('il_bloco_0.png'))
    arquivos.append(logo('logo.png'))

    with open(os.path.join(AQUI, 'icones.qrc'), 'w') as f:
        f.write('<!DOCTYPE RCC>\n<!-- written by gera_icones.py -->\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for a in arquivos:
            f.write('  <file>%s</file>\n' % a)
        f.write('</qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
