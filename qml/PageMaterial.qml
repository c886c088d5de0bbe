import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Vesk 1.0

// The page's own material: a half of a spread picture on each face, turned upside down for the
// picture's top row and mirrored beyond 1: u' = positionU + 0.5·u on the front (the face whose
// triangles wind counter-clockwise towards the viewer), backPositionU + 0.5·u of the back picture on
// the back (the other way round when `swapped`). Both faces take the one directional light alike, worked out at the vertices from the
// surface's normals and blended across each triangle. A page lying flat towards the viewer
// shows its front alone; a sheet needs one mesh for both of its faces.
//
// Drawn in software, a fragment's cost is its texture reads: each face is its own pass that reads
// only its own picture (a shader choosing the face would read both), and the pictures are sampled
// clamped, the mirroring done in the shader, which keeps the rasteriser on its fast 8-bit path.
Material {
    id: root

    property real positionU: 0
    property real backPositionU: 0
    property vector3d lightDirection: Qt.vector3d(0, 0, -1)
    property alias pageImage: page_image
    property alias backImage: back_image
    // The back picture on the front face and the page picture on the back.
    property bool swapped: false

    PageTexture { id: page_texture; ReaderPageTexture { id: page_image } }
    PageTexture { id: back_texture; ReaderPageTexture { id: back_image } }

    parameters: [
        Parameter { name: "pageTexture"; value: root.swapped ? back_texture : page_texture },
        Parameter { name: "backTexture"; value: root.swapped ? page_texture : back_texture },
        Parameter { name: "positionU"; value: root.positionU },
        Parameter { name: "backPositionU"; value: root.backPositionU },
        Parameter { name: "lightDirection"; value: root.lightDirection }
    ]

    component PageTexture: Texture2D {
        minificationFilter: Texture.Linear
        magnificationFilter: Texture.Linear
        wrapMode.x: WrapMode.ClampToEdge
        wrapMode.y: WrapMode.ClampToEdge
        generateMipMaps: false
    }

    // One face of the page: the triangles not culled read `picture` from u offset `offsetU`.
    component FacePass: RenderPass {
        property int culled
        property string picture
        property string offsetU

        renderStates: [
            CullFace { mode: culled },
            DepthTest { depthFunction: DepthTest.Less }
        ]
        shaderProgram: ShaderProgram {
            vertexShaderCode: "
                #version 110
                attribute vec3 vertexPosition;
                attribute vec2 vertexTexCoord;
                attribute vec3 vertexNormal;
                uniform mat4 modelMatrix;
                uniform mat4 mvp;
                uniform vec3 lightDirection;
                varying vec2 texCoord;
                varying float shade;
                void main()
                {
                    texCoord = vec2(0.5 * vertexTexCoord.x, 1.0 - vertexTexCoord.y);
                    vec3 normal = normalize(vec3(modelMatrix * vec4(vertexNormal, 0.0)));
                    shade = 0.45 + 0.55 * abs(dot(normal, normalize(-lightDirection)));
                    gl_Position = mvp * vec4(vertexPosition, 1.0);
                }"
            fragmentShaderCode: "
                #version 110
                uniform sampler2D " + picture + ";
                uniform float " + offsetU + ";
                varying vec2 texCoord;
                varying float shade;
                void main()
                {
                    // Mirrored repeat: u runs forwards in [0, 1], backwards in [1, 2], and so on.
                    float u = 1.0 - abs(mod(" + offsetU + " + texCoord.x, 2.0) - 1.0);
                    vec4 colour = texture2D(" + picture + ", vec2(u, texCoord.y));
                    gl_FragColor = vec4(colour.rgb * shade, 1.0);
                }"
        }
    }

    effect: Effect {
        techniques: Technique {
            filterKeys: FilterKey { name: "renderingStyle"; value: "forward" }
            graphicsApiFilter {
                api: GraphicsApiFilter.OpenGL
                profile: GraphicsApiFilter.NoProfile
                majorVersion: 2
                minorVersion: 0
            }
            renderPasses: [
                FacePass { culled: CullFace.Back; picture: "pageTexture"; offsetU: "positionU" },
                FacePass { culled: CullFace.Front; picture: "backTexture"; offsetU: "backPositionU" }
            ]
        }
    }
}
