#!/usr/bin/env python3
# Peer of the listing's PDF: lays out the listing's text (pages separated by form feeds) on
# landscape A4 pages in Liberation Mono 8 pt with the Python PDF library reportlab.
import sys
from reportlab.lib.pagesizes import A4, landscape
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

texto, saida = sys.argv[1], sys.argv[2]
pdfmetrics.registerFont(TTFont("Mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"))
largura, altura = landscape(A4)
c = canvas.Canvas(saida, pagesize=(largura, altura), pageCompression=1)
with open(texto, encoding="utf-8") as f:
    paginas = f.read().split("\f")
for pagina in paginas:
    t = c.beginText(10, altura - 18)
    t.setFont("Mono", 8, leading=9.4)
    for linha in pagina.split("\n"):
        t.textLine(linha)
    c.drawText(t)
    c.showPage()
c.save()
